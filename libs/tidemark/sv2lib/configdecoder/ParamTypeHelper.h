#pragma once
// Parameter tables: the free-form parameters that locations, NPCs, objects
// and parameter sets carry, a map from parameter id to an integer or a
// string, decoded by one routine from opcode 249 of their records, and the
// two typed lookups that every owner of a table offers.
//
// Table format (the payload of opcode 249):
//   byte count (0 ends the table at once), then count times:
//   byte kind (1: a string; anything else: an int32), uint24 id, the value
// An id met again, in the same table or a later 249 of the record, takes
// the later kind and value; the entry's other field keeps what it had.
// Tables accumulate: a second 249 adds to the first.
//
// A lookup of a parameter the record does not list gives the caller's
// default. One stored as the other kind than asked for (the record and the
// parameter's type disagree) gives the caller's default too, and is reported
// once per record and parameter.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"

#include <concepts>
#include <cstdint>
#include <string_view>

namespace zun::tidemark {

struct ParamValue {
    int32_t intValue = 0;
    vmk::string stringValue;
    // The kind of the value stored last under this id.
    bool isString = false;
};

// Ordered by id: lookups by binary search over a handful of entries, and a
// deterministic order.
using ParamTable = vmk::flat_map<int32_t, ParamValue>;

// Reads one table into `table` (the caller has read the opcode). An entry
// cut by the end of the bytes is not stored; the packet's failure flag
// says so. Within a ParamTableScope of the table, the entries wait for the
// scope's Finish.
void DecodeParamTable(zun::CheckedPacket& packet, ParamTable& table);

class ParamTableScope;

// The innermost scope of this thread, null outside every record loop.
inline constinit thread_local ParamTableScope* t_pParamTableScope = nullptr;

// A record's tables gathered in stream order and sorted into the record's
// table once, when its opcodes end: a record of many opcodes 249 then costs
// one sort of its entries, where an entry inserted into the sorted table
// would move every entry after it (and content need not list ascending
// ids). The shared record loop opens one for every record with a table.
// Scopes nest, a record decoded while another is; logic thread only, as
// the records (each thread has its own innermost scope).
class ParamTableScope {
public:
    explicit ParamTableScope(ParamTable& table)
        : m_table(table)
        , m_pOuter(t_pParamTableScope)
    {
        t_pParamTableScope = this;
    }
    // Drops what Finish did not take.
    ~ParamTableScope() { t_pParamTableScope = m_pOuter; }
    ParamTableScope(const ParamTableScope&) = delete;
    ParamTableScope& operator=(const ParamTableScope&) = delete;

    // Sorts the gathered entries into the table; the table's own entries
    // count as the earliest.
    void Finish()
    {
        if (!m_entries.empty()) {
            SortEntriesIn();
        }
    }

private:
    friend void DecodeParamTable(zun::CheckedPacket& packet, ParamTable& table);

    void SortEntriesIn();

    ParamTable& m_table;
    ParamTable::sequence_type m_entries;
    ParamTableScope* m_pOuter;
};

// The lookups over the table of the record `ownerId` of configuration group
// `group` (which name the record in a report).
int32_t GetIntParam(const ParamTable& table, int32_t group, int32_t ownerId, int32_t id, int32_t defaultValue);
vmk::string GetStringParam(const ParamTable& table, int32_t group, int32_t ownerId, int32_t id,
                           std::string_view defaultValue);

// The lookups of a table owner: a record with `params`, `id` and its group
// as CONFIG_GROUP.
template <class OWNER>
    requires requires(const OWNER& owner) {
        { owner.params } -> std::convertible_to<const ParamTable&>;
        { owner.id } -> std::convertible_to<int32_t>;
        { OWNER::CONFIG_GROUP } -> std::convertible_to<int32_t>;
    }
int32_t GetIntParam(const OWNER& owner, int32_t id, int32_t defaultValue)
{
    return GetIntParam(owner.params, OWNER::CONFIG_GROUP, owner.id, id, defaultValue);
}

template <class OWNER>
    requires requires(const OWNER& owner) {
        { owner.params } -> std::convertible_to<const ParamTable&>;
        { owner.id } -> std::convertible_to<int32_t>;
        { OWNER::CONFIG_GROUP } -> std::convertible_to<int32_t>;
    }
vmk::string GetStringParam(const OWNER& owner, int32_t id, std::string_view defaultValue)
{
    return GetStringParam(owner.params, OWNER::CONFIG_GROUP, owner.id, id, defaultValue);
}

} // namespace zun::tidemark
