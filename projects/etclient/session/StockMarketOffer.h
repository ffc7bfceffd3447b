#pragma once
// The stock market's data as the game server sends it: the player's offers,
// one slot at a time (up to eight), and an offer list (a header and its
// entries) that scripts read and sort. The client object owns the decoded
// records; the decoders here read outside data, so every read is checked
// and a record that ends early leaves the packet failed (HasFailed) for the
// caller, which then drops the message.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <functional>

namespace zun {

class ErrorInfo;
class StockMarketListEntry;

// Whether entry a comes before entry b: one of the five StockMarketOrders,
// or an ordering of the caller's own (the script machine's world-first
// order).
using StockMarketOrdering = std::function<bool(const StockMarketListEntry& a, const StockMarketListEntry& b)>;

class StockMarketOffer {
public:
    // Bytes of an offer record on the wire, object variables not counted.
    static constexpr uint32_t RECORD_SIZE = 19;

    // The empty offer: status 0, type 1, every number 0.
    StockMarketOffer() = default;

    // Reads the 19-byte record and, with `withObjVars`, the object-variable
    // block after it. Errors of that block go to `error`; a record that ends
    // early leaves `packet` failed.
    static StockMarketOffer Decode(tidemark::CheckedPacket& packet, bool withObjVars, ErrorInfo& error);
    // Parses an object-variable block: groups of base type 0 (integer) ended
    // by 0xFF, each a run of (16-bit id, 32-bit value) ended by 0xFF. Only id
    // 0 is known, at most once.
    void DecodeObjVars(tidemark::CheckedPacket& packet, ErrorInfo& error);

    int32_t GetStatus() const { return m_status; }
    int32_t GetType() const { return m_type; }
    int32_t GetObjectId() const { return m_objectId; }
    int32_t GetAmount(int32_t index) const { return m_amounts[index]; }
    bool HasObjVar() const { return m_hasObjVar; }
    int32_t GetObjVarValue() const { return m_objVarValue; }

private:
    uint8_t m_status = 0;
    uint8_t m_type = 1;
    int32_t m_objectId = 0;
    int32_t m_amounts[4] = {};
    bool m_hasObjVar = false;
    int32_t m_objVarValue = 0;
};

class StockMarketListEntry {
public:
    static vmk::unique_ptr<StockMarketListEntry> Decode(tidemark::CheckedPacket& packet, bool listFlag,
                                                        int32_t listKey);

    int32_t GetWorld() const { return m_world; }
    int64_t GetTime() const { return m_time; }
    bool GetListFlag() const { return m_listFlag; }
    int32_t GetListKey() const { return m_listKey; }
    int32_t GetValue1() const { return m_value1; }
    int32_t GetValue2() const { return m_value2; }
    const vmk::string& GetText1() const { return m_text1; }
    const vmk::string& GetText2() const { return m_text2; }

private:
    int32_t m_world = 0;
    int64_t m_time = 0;
    bool m_listFlag = false;
    int32_t m_listKey = 0;
    int32_t m_value1 = 0;
    int32_t m_value2 = 0;
    vmk::string m_text1;
    vmk::string m_text2;
};

class StockMarketOfferList {
public:
    // The smallest wire size of an entry: two empty texts (terminators
    // only), world, time and the two values. The header's count is bounded
    // by it before anything is reserved.
    static constexpr uint32_t MIN_ENTRY_SIZE = 1 + 1 + 2 + 8 + 4 + 4;

    // Reads the list block: key, flag byte, count, entries. Null when the
    // block ends early or declares more entries than its bytes can hold.
    static vmk::unique_ptr<StockMarketOfferList> Decode(tidemark::CheckedPacket& packet);

    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    // Entry i, or null outside the list (scripts pass their index unchecked).
    const StockMarketListEntry* GetEntry(uint32_t index) const
    {
        return index < m_entries.size() ? m_entries[index].get() : nullptr;
    }
    // Sorts the entries in place by the ordering (a copy of it is kept for
    // the call), or against it when `ascending` is false; entries with equal
    // keys end in no set order. An empty ordering leaves the list as it is.
    void Sort(const StockMarketOrdering& ordering, bool ascending);

private:
    vmk::vector<vmk::unique_ptr<StockMarketListEntry>> m_entries;
};

} // namespace zun
