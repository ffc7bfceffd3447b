#include "libs/game/kestrel5/config/QuestType.h"

#include "libs/game/kestrel5/config/ConfigParamBlock.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

template class ConfigType<QuestType>;

vmk::shared_ptr<QuestType> QuestType::Create(ConfigTypeList* pList, int32_t id)
{
    return MakeSharedPool<QuestType, POOL_CAPACITY>::Create(pList, id);
}

namespace {

const char* const QUEST_LIST_TOO_LONG = "list longer than the bytes left";

// This record's rule for the byte before a text: anything but 0 stands for
// the empty text and is all that is read (the packet's own leading-zero
// form would fail the record instead).
bool ReadQuestText(CheckedPacket& packet, vmk::string& text)
{
    const uint8_t leading = packet.GetUInt8();
    if (packet.HasFailed()) {
        return false;
    }
    text.clear();
    if (leading == 0) {
        packet.GetString(text);
    }
    return !packet.HasFailed();
}

} // namespace

const DataStatus* QuestType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
    case 2: {
        vmk::string text;
        if (ReadQuestText(packet, text)) {
            (opcode == 1 ? m_text : m_altText) = std::move(text);
        }
        break;
    }
    case 3:
        return DecodeIdValues(packet, m_op3Entries);
    case 4:
        return DecodeIdValues(packet, m_op4Entries);
    case 5:
    case 15: {
        const int32_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            (opcode == 5 ? m_op5Value : m_op15Value) = value;
        }
        break;
    }
    case 6:
    case 7:
    case 9: {
        const int32_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            (opcode == 6 ? m_op6Value : opcode == 7 ? m_op7Value : m_op9Value) = value;
        }
        break;
    }
    case 8:
        m_op8Flag = true;
        break;
    case 10: {
        const uint32_t count = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        if (!ListFits(packet, count, 4)) {
            return Refuse(QUEST_LIST_TOO_LONG);
        }
        vmk::vector<Coord> coords(count);
        for (Coord& coord : coords) {
            coord = Coord::FromPacked(packet.GetInt32());
        }
        if (!packet.HasFailed()) {
            m_op10Coords = std::move(coords);
        }
        break;
    }
    case 12: {
        const int32_t packed = packet.GetInt32();
        if (!packet.HasFailed()) {
            m_op12Coord = Coord::FromPacked(packed);
        }
        break;
    }
    case 13: {
        const uint32_t count = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        if (!ListFits(packet, count, 2)) {
            return Refuse(QUEST_LIST_TOO_LONG);
        }
        vmk::vector<uint16_t> ids(count);
        for (uint16_t& id : ids) {
            id = packet.GetUInt16();
        }
        if (!packet.HasFailed()) {
            m_op13Ids = std::move(ids);
        }
        break;
    }
    case 14: {
        const uint32_t count = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        if (!ListFits(packet, count, 2)) {
            return Refuse(QUEST_LIST_TOO_LONG);
        }
        vmk::vector<Pair> pairs(count);
        for (Pair& pair : pairs) {
            pair.first = packet.GetUInt8();
            pair.second = packet.GetUInt8();
        }
        if (!packet.HasFailed()) {
            m_op14Pairs = std::move(pairs);
        }
        break;
    }
    case 17: {
        const int32_t value = packet.GetBigSmart();
        if (!packet.HasFailed()) {
            m_op17Id = value;
        }
        break;
    }
    case 18:
        return DecodeTextEntries(packet, m_op18Entries);
    case 19:
        return DecodeTextEntries(packet, m_op19Entries);
    case 249:
        if (const char* reason = DecodeParamBlock(packet, m_pShared)) {
            return Refuse(reason);
        }
        break;
    default:
        break;
    }
    return DataStatus::READY;
}

const DataStatus* QuestType::DecodeIdValues(CheckedPacket& packet, vmk::vector<IdValues>& list)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, 10)) {
        return Refuse(QUEST_LIST_TOO_LONG);
    }
    vmk::vector<IdValues> entries(count);
    for (IdValues& entry : entries) {
        entry.id = packet.GetUInt16();
        entry.first = packet.GetInt32();
        entry.second = packet.GetInt32();
    }
    if (!packet.HasFailed()) {
        list = std::move(entries);
    }
    return DataStatus::READY;
}

const DataStatus* QuestType::DecodeTextEntries(CheckedPacket& packet, vmk::vector<TextEntry>& list)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, 13)) {
        return Refuse(QUEST_LIST_TOO_LONG);
    }
    vmk::vector<TextEntry> entries(count);
    for (TextEntry& entry : entries) {
        entry.first = packet.GetInt32();
        entry.second = packet.GetInt32();
        entry.third = packet.GetInt32();
        packet.GetString(entry.text);
    }
    if (!packet.HasFailed()) {
        list = std::move(entries);
    }
    return DataStatus::READY;
}

void QuestType::PostDecode()
{
    if (m_altText.empty()) {
        m_altText = m_text;
    }
}

} // namespace zun::game
