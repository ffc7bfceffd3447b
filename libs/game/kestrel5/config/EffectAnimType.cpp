#include "libs/game/kestrel5/config/EffectAnimType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/game/kestrel5/config/SubstitutionList.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<EffectAnimType>;

namespace {

using EffectAnimTypePool = MakeSharedPool<EffectAnimType, EffectAnimType::POOL_CAPACITY>;

constexpr float SCALE_UNIT = 0.0078125f;           // 1 / 128
constexpr float RADIANS_PER_DEGREE = 0.017453292f; // single precision, as the content expects
constexpr int32_t MODE_SET = 3;
constexpr int32_t OPCODE_9_MODE_VALUE = 8224;

} // namespace

vmk::shared_ptr<EffectAnimType> EffectAnimType::Create(ConfigTypeList* pList, int32_t id)
{
    return EffectAnimTypePool::Create(pList, id);
}

const DataStatus* EffectAnimType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
    case 2: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            (opcode == 1 ? m_modelId : m_animationId) = value;
        }
        break;
    }
    case 4:
    case 5: {
        const uint16_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            (opcode == 4 ? m_scaleHorizontal : m_scaleVertical) = float(value) * SCALE_UNIT;
        }
        break;
    }
    case 6: {
        const uint16_t degrees = packet.GetUInt16();
        if (!packet.HasFailed()) {
            m_rotation = float(degrees) * RADIANS_PER_DEGREE;
        }
        break;
    }
    case 7: {
        const int8_t value = packet.GetInt8();
        if (!packet.HasFailed()) {
            m_ambient = int16_t(value + 64);
        }
        break;
    }
    case 8:
        packet.Skip(1);
        break;
    case 9:
        m_mode = MODE_SET;
        m_modeValue = OPCODE_9_MODE_VALUE;
        break;
    case 10:
        m_flag10 = true;
        break;
    case 15: {
        const uint16_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            m_mode = MODE_SET;
            m_modeValue = value;
        }
        break;
    }
    case 16: {
        const int32_t value = packet.GetInt32();
        if (!packet.HasFailed()) {
            m_mode = MODE_SET;
            m_modeValue = value;
        }
        break;
    }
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
    case 45:
        packet.Skip(2);
        break;
    case 46:
        m_flag46 = false;
        break;
    default:
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
