#pragma once
// An NPC type: one kind of non-player character, with its name, menu
// options, models and colour changes, the sequences its entity plays while
// standing, turning and walking, its footprint, combat level, head icon,
// lighting and scale, its variants, flags and parameters. Configuration
// group 9, one file per id, a cache of 64 records.
//
// Opcodes (u8/u16 unsigned, s8 signed, big-endian; text in the code page,
// held as UTF-8); a repeat overwrites:
//   1   u8 n, n u16: models        2   text: name      12  u8: size
//   13  u16 readyAnim   14  u16 walkAnim   15  u16 turnNegAnim
//   16  u16 turnPosAnim
//   17  u16 walkAnim, walkBackAnim, walkSideNegAnim, walkSidePosAnim
//   18  u16 category
//   30..34 text option (one equal to "Hidden", any case, is no option)
//   40  u8 n, n (u16 from, u16 to): recolour   41  the same: retexture
//   60  u8 n, n u16: headModels
//   93  onMinimap false    95  u16 combatLevel
//   97  u16 scaleWidth     98  u16 scaleHeight     99  drawFirst
//   100 s8 ambient         101 s8 contrast x 5
//   102 u16 headIcon       103 u16 turnSpeed
//   106 u16 var-bit, u16 varp, u8 n, n + 1 u16 ids: multiNpcs (then the
//       default -1); 65535 is -1 in each
//   107 interactable false 109 slowTurnWalk false  111 follower
//   118 as 106 with a u16 default id before n, the list's last entry
//   249 parameter table
//   others read nothing.
// Sequence ids keep 65535 as read; only the variant fields turn it to -1.
// No field is derived after decoding.
//
// Models (NpcTypeModels.cpp): the world model is merged, recoloured and lit
// once per type into a cache of 64 lit models by the id of the type whose
// models they are (a variant's under the variant's id), and every call
// hands out a copy posed by up to two sequences and scaled, in the first
// animation scratch model.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::tidemark {

class ModelLit;
class ModelUnlit;
class SeqType;

class NpcType {
public:
    static constexpr int32_t CONFIG_GROUP = ConfigGroups::NPC;
    static constexpr int32_t OPTION_COUNT = 5;
    static constexpr uint32_t MODEL_CACHE_SIZE = 64;

    explicit NpcType(int32_t recordId) : id(recordId) {}

    // The configuration archive and the model archive the model builders
    // read. Drops the cached records.
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models);
    // Never null; a missing id gives the defaults.
    static vmk::shared_ptr<NpcType> Get(int32_t id);
    static const vmk::shared_ptr<Xr4>& GetModelArchive();

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    // The world model posed by the primary sequence (an action) and the
    // secondary one (movement), either may be null; valid until the next
    // copy into the first scratch model. Null while a model file has not
    // arrived or when the variant selects no NPC.
    vmk::shared_ptr<ModelLit> GetModel(const SeqType* pPrimary, int32_t primaryFrame, const SeqType* pSecondary,
                                       int32_t secondaryFrame) const;
    // The interface's unlit head model (not lit, posed, scaled or cached);
    // null as above or without head models.
    vmk::shared_ptr<ModelUnlit> GetComponentModel() const;
    static void ClearModelCache();

    // The variant the player's variables select (SelectMultiVariant over
    // multiVarBit, multiVarp, multiNpcs): null when it is -1 or the NPC has
    // no variants. The variant is not resolved again.
    vmk::shared_ptr<NpcType> GetMultiNpc() const;
    // True without variants; otherwise whether the selected entry names an
    // NPC. Fetches nothing.
    bool HasActiveVariant() const;

    int32_t id;
    vmk::string name;
    int32_t size = 1;
    vmk::vector<int32_t> models;
    vmk::vector<int32_t> headModels;
    int32_t readyAnim = -1;
    int32_t turnNegAnim = -1;
    int32_t turnPosAnim = -1;
    int32_t walkAnim = -1;
    int32_t walkBackAnim = -1;
    int32_t walkSideNegAnim = -1;
    int32_t walkSidePosAnim = -1;
    int32_t category = -1;
    vmk::vector<int16_t> recolourFrom;
    vmk::vector<int16_t> recolourTo;
    vmk::vector<int16_t> retextureFrom;
    vmk::vector<int16_t> retextureTo;
    std::array<vmk::string, OPTION_COUNT> options;
    bool onMinimap = true;
    int32_t combatLevel = -1;
    int32_t scaleWidth = 128;
    int32_t scaleHeight = 128;
    bool drawFirst = false;
    int32_t ambient = 0;
    int32_t contrast = 0;
    int32_t headIcon = -1;
    int32_t turnSpeed = 32;
    vmk::vector<int32_t> multiNpcs;
    int32_t multiVarBit = -1;
    int32_t multiVarp = -1;
    bool interactable = true;
    bool slowTurnWalk = true;
    bool follower = false;
    ParamTable params;
};

} // namespace zun::tidemark
