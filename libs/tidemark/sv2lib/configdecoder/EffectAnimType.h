#pragma once
// An effect (spot) animation: a small model with its own colours, scale,
// turn and lighting, animated by a sequence, shown on a tile, on an entity
// or in an interface. Configuration group 13, one file per id, a cache of
// 64 records; the lit model of each record is kept in a cache of 30.
//
// Opcodes (u8/u16 unsigned, big-endian):
//   1  u16 modelId        2  u16 seqId (65535 is kept)
//   4  u16 scaleHorizontal   5  u16 scaleVertical   6  u16 rotation
//   7  u8 ambient         8  u8 contrast
//   40 u8 n, n (u16 from, u16 to): recolour   41 the same: retexture
//   others read nothing.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ModelLit;

class EffectAnimType {
public:
    static constexpr int32_t CONFIG_GROUP = ConfigGroups::EFFECT_ANIM;
    static constexpr uint32_t MODEL_CACHE_SIZE = 30;

    explicit EffectAnimType(int32_t recordId) : id(recordId) {}

    // The configuration and model archives; drops the cached records and
    // models.
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models);
    // Never null; a missing id gives model 0 without a sequence.
    static vmk::shared_ptr<EffectAnimType> Get(int32_t id);
    static const vmk::shared_ptr<Xr4>& GetModelArchive();
    static void ClearModelCache();

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    // The model at `frame` of the sequence (-1: unanimated), scaled and
    // turned, in the second animation scratch model; null while the model
    // file has not arrived (or never will).
    vmk::shared_ptr<ModelLit> GetModel(int32_t frame) const;

    int32_t id;
    int32_t modelId = 0;
    int32_t seqId = -1;
    vmk::vector<int16_t> recolourFrom;
    vmk::vector<int16_t> recolourTo;
    vmk::vector<int16_t> retextureFrom;
    vmk::vector<int16_t> retextureTo;
    int32_t scaleHorizontal = 128;
    int32_t scaleVertical = 128;
    int32_t rotation = 0;
    int32_t ambient = 0;
    int32_t contrast = 0;
};

} // namespace zun::tidemark
