#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordFields.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<NpcType>& NpcTypes()
{
    static ConfigRecordCache<NpcType> s_cache(ConfigGroups::NPC, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

vmk::shared_ptr<Xr4>& NpcModelArchive()
{
    static vmk::shared_ptr<Xr4> s_models;
    return s_models;
}

void DecodeNpcModelList(zun::CheckedPacket& packet, vmk::vector<int32_t>& list)
{
    const uint32_t n = packet.GetUInt8();
    list.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        list[i] = packet.GetUInt16();
    }
}

} // namespace

void NpcType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models)
{
    ClearModelCache();
    NpcModelArchive() = std::move(models);
    NpcTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<NpcType> NpcType::Get(int32_t id)
{
    return NpcTypes().Get(id);
}

const vmk::shared_ptr<Xr4>& NpcType::GetModelArchive()
{
    return NpcModelArchive();
}

void NpcType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        DecodeNpcModelList(packet, models);
        break;
    case 2:
        packet.GetString(name);
        break;
    case 12:
        size = packet.GetUInt8();
        break;
    case 13:
        readyAnim = packet.GetUInt16();
        break;
    case 14:
        walkAnim = packet.GetUInt16();
        break;
    case 15:
        turnNegAnim = packet.GetUInt16();
        break;
    case 16:
        turnPosAnim = packet.GetUInt16();
        break;
    case 17:
        walkAnim = packet.GetUInt16();
        walkBackAnim = packet.GetUInt16();
        walkSideNegAnim = packet.GetUInt16();
        walkSidePosAnim = packet.GetUInt16();
        break;
    case 18:
        category = packet.GetUInt16();
        break;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
        DecodeOptionText(packet, options[size_t(opcode - 30)]);
        break;
    case 40:
        DecodeReplacementPairs(packet, recolourFrom, recolourTo);
        break;
    case 41:
        DecodeReplacementPairs(packet, retextureFrom, retextureTo);
        break;
    case 60:
        DecodeNpcModelList(packet, headModels);
        break;
    case 93:
        onMinimap = false;
        break;
    case 95:
        combatLevel = packet.GetUInt16();
        break;
    case 97:
        scaleWidth = packet.GetUInt16();
        break;
    case 98:
        scaleHeight = packet.GetUInt16();
        break;
    case 99:
        drawFirst = true;
        break;
    case 100:
        ambient = packet.GetInt8();
        break;
    case 101:
        contrast = packet.GetInt8() * 5;
        break;
    case 102:
        headIcon = packet.GetUInt16();
        break;
    case 103:
        turnSpeed = packet.GetUInt16();
        break;
    case 106:
        DecodeVariantList(packet, false, multiVarBit, multiVarp, multiNpcs);
        break;
    case 107:
        interactable = false;
        break;
    case 109:
        slowTurnWalk = false;
        break;
    case 111:
        follower = true;
        break;
    case 118:
        DecodeVariantList(packet, true, multiVarBit, multiVarp, multiNpcs);
        break;
    case 249:
        DecodeParamTable(packet, params);
        break;
    default:
        break;
    }
}

vmk::shared_ptr<NpcType> NpcType::GetMultiNpc() const
{
    const int32_t variant = SelectMultiVariant(multiVarBit, multiVarp, multiNpcs);
    return variant == -1 ? nullptr : Get(variant);
}

bool NpcType::HasActiveVariant() const
{
    return multiNpcs.empty() || SelectMultiVariant(multiVarBit, multiVarp, multiNpcs) != -1;
}

} // namespace zun::tidemark
