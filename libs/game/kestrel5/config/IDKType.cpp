#include "libs/game/kestrel5/config/IDKType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/game/kestrel5/config/SubstitutionList.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <bit>
#include <utility>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<IDKType>;

namespace {

using IDKTypePool = MakeSharedPool<IDKType, IDKType::POOL_CAPACITY>;

constexpr uint64_t LEAST_BIG_SMART_BYTES = 2;

// One element per bit up to the highest set one: the set bits numbered in
// order from the lowest, the clear ones -1.
vmk::Array<int32_t> SlotsOfMask(uint16_t mask)
{
    const uint32_t length = uint32_t(std::bit_width(mask));
    vmk::Array<int32_t> slots(length);
    int32_t next = 0;
    for (uint32_t bit = 0; bit < length; ++bit) {
        slots[bit] = (mask >> bit) & 1u ? next++ : -1;
    }
    return slots;
}

} // namespace

IDKType::IDKType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id), m_headModelIds(HEAD_MODEL_COUNT)
{
    for (int32_t& model : m_headModelIds) {
        model = -1;
    }
}

vmk::shared_ptr<IDKType> IDKType::Create(ConfigTypeList* pList, int32_t id)
{
    return IDKTypePool::Create(pList, id);
}

const DataStatus* IDKType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const int32_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            m_bodyPart = value;
        }
        break;
    }
    case 2: {
        const uint32_t count = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        if (!ListFits(packet, count, LEAST_BIG_SMART_BYTES)) {
            return Refuse("model list longer than the bytes left");
        }
        vmk::Array<int32_t> models(count);
        for (uint32_t i = 0; i < count; ++i) {
            models[i] = ReadBigSmart(packet);
        }
        if (!packet.HasFailed()) {
            m_modelIds = std::move(models);
        }
        break;
    }
    case 3:
        m_notSelectable = true;
        break;
    case 40:
    case 41: {
        SubstitutionList list;
        const char* pRefusal = list.Read(packet);
        if (pRefusal != nullptr) {
            return Refuse(pRefusal);
        }
        if (!packet.HasFailed()) {
            list.MoveTo(opcode == 40 ? m_recolourFind : m_retextureFind,
                        opcode == 40 ? m_recolourReplace : m_retextureReplace);
        }
        break;
    }
    case 44:
    case 45: {
        const uint16_t mask = packet.GetUInt16();
        if (!packet.HasFailed()) {
            (opcode == 44 ? m_recolourSlots : m_retextureSlots) = SlotsOfMask(mask);
        }
        break;
    }
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_headModelIds[opcode - 60] = value;
        }
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
