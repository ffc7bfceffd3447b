#include "libs/game/kestrel5/config/HitmarkType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<HitmarkType>;

namespace {

using HitmarkTypePool = MakeSharedPool<HitmarkType, HitmarkType::POOL_CAPACITY>;

constexpr uint64_t ID16_BYTES = 2;

int32_t FromId16(uint16_t value)
{
    return value == 0xFFFF ? -1 : int32_t(value);
}

} // namespace

vmk::shared_ptr<HitmarkType> HitmarkType::Create(ConfigTypeList* pList, int32_t id)
{
    return HitmarkTypePool::Create(pList, id);
}

// One case per field: a second switch on the opcode after the read would
// cost a second unforeseeable jump.
const DataStatus* HitmarkType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_fontId = value;
        }
        break;
    }
    case 3: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_iconSpriteId = value;
        }
        break;
    }
    case 4: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_leftSpriteId = value;
        }
        break;
    }
    case 5: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_middleSpriteId = value;
        }
        break;
    }
    case 6: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_rightSpriteId = value;
        }
        break;
    }
    case 2: {
        const int32_t value = packet.GetUInt24();
        if (!packet.HasFailed()) {
            m_textColour = value;
            m_hasTextColour = true;
        }
        break;
    }
    case 7: {
        const int32_t value = packet.GetInt16();
        if (!packet.HasFailed()) {
            m_scrollX = value;
        }
        break;
    }
    case 10: {
        const int32_t value = packet.GetInt16();
        if (!packet.HasFailed()) {
            m_scrollY = value;
        }
        break;
    }
    case 13: {
        const int32_t value = packet.GetInt16();
        if (!packet.HasFailed()) {
            m_textOffsetY = value;
        }
        break;
    }
    case 19: {
        const int32_t value = packet.GetInt16();
        if (!packet.HasFailed()) {
            m_value19 = value;
        }
        break;
    }
    case 20: {
        const int32_t value = packet.GetInt16();
        if (!packet.HasFailed()) {
            m_value20 = value;
        }
        break;
    }
    case 8: {
        // This record's own rule for the byte before the text: anything but 0
        // stands for an empty text and is all the opcode reads. The packet's
        // leading-zero form would fail the record instead.
        const uint8_t leading = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        vmk::string text;
        if (leading == 0) {
            packet.GetString(text);
        }
        if (!packet.HasFailed()) {
            m_textFormat = std::move(text);
        }
        break;
    }
    case 9:
    case 14: {
        const int32_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            (opcode == 9 ? m_duration : m_fadeStart) = value;
        }
        break;
    }
    case 11:
        m_fadeStart = 0;
        break;
    case 12: {
        const int32_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            m_value12 = value;
        }
        break;
    }
    case 16: {
        const int32_t first = packet.GetInt16();
        const int32_t second = packet.GetInt16();
        if (!packet.HasFailed()) {
            m_pair16First = first;
            m_pair16Second = second;
        }
        break;
    }
    case 17:
    case 18:
        return DecodeTransform(packet, opcode == 18);
    default:
        break;
    }
    return DataStatus::READY;
}

const DataStatus* HitmarkType::DecodeTransform(CheckedPacket& packet, bool withFallback)
{
    const int32_t varBit = FromId16(packet.GetUInt16());
    const int32_t var = FromId16(packet.GetUInt16());
    const int32_t fallback = withFallback ? FromId16(packet.GetUInt16()) : -1;
    const uint32_t last = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, uint64_t(last) + 1, ID16_BYTES)) {
        return Refuse("transform list longer than the bytes left");
    }
    vmk::Array<int32_t> ids(uint64_t(last) + 2);
    for (uint32_t i = 0; i <= last; ++i) {
        ids[i] = FromId16(packet.GetUInt16());
    }
    ids[last + 1] = fallback;
    m_multiVarBit = varBit;
    m_multiVar = var;
    m_multiIds = std::move(ids);
    return DataStatus::READY;
}

} // namespace zun::game
