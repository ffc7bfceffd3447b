#include "projects/etclient/session/StockMarketOffer.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "projects/etclient/stockmarket/StockMarketOrder.h"

#include <algorithm>

namespace zun {

namespace {

constexpr uint8_t BLOCK_END = 0xFF;
constexpr uint8_t BASE_TYPE_INTEGER = 0;
// The one object variable the stock market knows.
constexpr uint16_t LEGACY_OBJ_VAR_ID = 0;

} // namespace

StockMarketOffer StockMarketOffer::Decode(tidemark::CheckedPacket& packet, bool withObjVars, ErrorInfo& error)
{
    StockMarketOffer offer;
    const uint8_t flags = packet.GetUInt8();
    offer.m_status = flags & 0x7;
    offer.m_type = (flags >> 3) & 0x1;
    offer.m_objectId = packet.GetUInt16();
    for (int32_t& amount : offer.m_amounts) {
        amount = packet.GetInt32();
    }
    if (withObjVars && !packet.HasFailed()) {
        offer.DecodeObjVars(packet, error);
    }
    return offer;
}

void StockMarketOffer::DecodeObjVars(tidemark::CheckedPacket& packet, ErrorInfo& error)
{
    m_hasObjVar = false;
    int32_t pending = 0;
    // Each pass reads at least one byte, and a checked packet reads nothing
    // more once it has failed: the loop ends at the data's end.
    while (!packet.HasFailed()) {
        const uint8_t group = packet.GetUInt8();
        if (packet.HasFailed()) {
            return;
        }
        if (group == BLOCK_END) {
            m_objVarValue = m_hasObjVar ? pending : 0;
            return;
        }
        if (group != BASE_TYPE_INTEGER) {
            error.SetError("Only vars of base type integer are supported in tidemark!");
            return;
        }
        for (;;) {
            if (packet.GetRemaining() == 0) {
                packet.GetUInt8(); // fails the packet
                return;
            }
            if (packet.GetData()[packet.GetPos()] == BLOCK_END) {
                packet.Skip(1);
                break;
            }
            const uint16_t id = packet.GetUInt16();
            if (packet.HasFailed()) {
                return;
            }
            if (id != LEGACY_OBJ_VAR_ID) {
                error.SetError("Only the legacty objvar, id=0, is supported in tidemark!");
                return;
            }
            if (m_hasObjVar) {
                error.SetError("Received the same objvar twice when unpacking stockmarket offer!");
                return;
            }
            pending = packet.GetInt32();
            if (packet.HasFailed()) {
                return;
            }
            m_hasObjVar = true;
        }
    }
}

vmk::unique_ptr<StockMarketListEntry> StockMarketListEntry::Decode(tidemark::CheckedPacket& packet, bool listFlag,
                                                                   int32_t listKey)
{
    auto pEntry = vmk::make_unique<StockMarketListEntry>();
    packet.GetString(pEntry->m_text1);
    packet.GetString(pEntry->m_text2);
    pEntry->m_world = packet.GetUInt16();
    pEntry->m_time = packet.GetInt64();
    pEntry->m_value1 = packet.GetInt32();
    pEntry->m_value2 = packet.GetInt32();
    pEntry->m_listFlag = listFlag;
    pEntry->m_listKey = listKey;
    return pEntry;
}

vmk::unique_ptr<StockMarketOfferList> StockMarketOfferList::Decode(tidemark::CheckedPacket& packet)
{
    const int32_t key = packet.GetUInt16();
    const bool flag = packet.GetUInt8() == 1;
    const uint32_t count = packet.GetUInt16();
    // The table follows the bytes present, not the count declared.
    if (packet.HasFailed() || count > packet.GetRemaining() / MIN_ENTRY_SIZE) {
        return nullptr;
    }
    auto pList = vmk::make_unique<StockMarketOfferList>();
    pList->m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        pList->m_entries.push_back(StockMarketListEntry::Decode(packet, flag, key));
        if (packet.HasFailed()) {
            return nullptr;
        }
    }
    return pList;
}

void StockMarketOfferList::Sort(const StockMarketOrdering& ordering, bool ascending)
{
    // Our own copy: the caller's ordering may be changed or dropped while the
    // sort runs (a script machine ordering that refers to client state).
    const StockMarketOrdering order = ordering;
    if (!order) {
        return;
    }
    using EntryPointer = vmk::unique_ptr<StockMarketListEntry>;
    if (ascending) {
        std::sort(m_entries.begin(), m_entries.end(),
                  [&](const EntryPointer& a, const EntryPointer& b) { return order(*a, *b); });
    } else {
        // The ordering with the entries swapped: equal keys stay unordered
        // either way, so the comparison remains a strict weak order.
        std::sort(m_entries.begin(), m_entries.end(),
                  [&](const EntryPointer& a, const EntryPointer& b) { return order(*b, *a); });
    }
}

} // namespace zun
