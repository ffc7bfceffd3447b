#pragma once
// An identity kit: one choosable part of a player's body look (its body
// part, the models of its body model and of its part of the head model, and
// colour and texture replacements). Configuration group 3, one file per kit
// id, a cache of 64 records. The appearance code picks and cycles kits,
// asks whether their models are here, then builds the models (new ones on
// every call; nothing is cached here).
//
// Opcodes (u8/u16 unsigned, big-endian); a repeated list replaces the
// earlier one:
//   1  u8 bodyPart       2  u8 n, n u16: models     3  unselectable
//   40 u8 n, n (u16 from, u16 to): recolour   41 the same: retexture
//   60..64 u16: head model slot (opcode - 60)
//   others read nothing.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::tidemark {

class ModelUnlit;

class IDKType {
public:
    static constexpr int32_t CONFIG_GROUP = ConfigGroups::IDK;
    static constexpr int32_t HEAD_MODEL_SLOTS = 5;

    explicit IDKType(int32_t recordId) : id(recordId) {}

    // The configuration and model archives; records the kit count (group
    // 3's file slots, -1 without the group) and drops the cached records.
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models);
    static int32_t GetCount();
    // Never null; a missing id gives a kit without body part or models.
    static vmk::shared_ptr<IDKType> Get(int32_t id);
    static const vmk::shared_ptr<Xr4>& GetModelArchive();

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    // Whether every model (head model) file is here or will never be.
    bool AreModelsReady() const;
    bool AreHeadModelsReady() const;
    // The body model: the one model itself, or a merge of several; null
    // without models or when none of them can be loaded.
    vmk::shared_ptr<ModelUnlit> GetModel() const;
    // The head model: always a new merge of the used slots, in slot order.
    vmk::shared_ptr<ModelUnlit> GetHeadModel() const;

    int32_t id;
    int32_t bodyPart = -1;
    vmk::vector<int32_t> models;
    vmk::vector<int16_t> recolourFrom;
    vmk::vector<int16_t> recolourTo;
    vmk::vector<int16_t> retextureFrom;
    vmk::vector<int16_t> retextureTo;
    std::array<int32_t, HEAD_MODEL_SLOTS> headModels = {-1, -1, -1, -1, -1};
    bool unselectable = false;

private:
    void Recolour(ModelUnlit& model) const;
};

} // namespace zun::tidemark
