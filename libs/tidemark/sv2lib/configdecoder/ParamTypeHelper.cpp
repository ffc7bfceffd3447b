#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"

#include <algorithm>
#include <iterator>

namespace zun::tidemark {

namespace {

// Reports a wrong-kind lookup the first time for its record and parameter.
// The key packs the group (below 64), the owner id and the parameter id,
// which a table holds only below 2^24.
void ReportWrongKindOnce(int32_t group, int32_t ownerId, int32_t id, bool expectedString)
{
    static vmk::unordered_set<uint64_t> s_reported;
    const uint64_t key = (uint64_t(uint32_t(group) & 0xFF) << 56) | (uint64_t(uint32_t(ownerId)) << 24) |
                         (uint64_t(uint32_t(id)) & 0xFFFFFF);
    if (s_reported.insert(key).second) {
        ReportWrongParamKind(group, ownerId, id, expectedString);
    }
}

} // namespace

// Bytes of the smallest entry: a kind, an id and an empty string.
constexpr uint64_t MIN_PARAM_ENTRY = 5;

namespace {

using ParamEntries = ParamTable::sequence_type;

// Room for `more` entries, at least doubling the capacity: a record of many
// tables moves its entries once per doubling, not once per table.
void ReserveParamEntries(ParamEntries& entries, uint64_t more)
{
    const uint64_t wanted = entries.size() + more;
    if (wanted > entries.capacity()) {
        entries.reserve(size_t(std::max<uint64_t>(wanted, 2 * uint64_t(entries.capacity()))));
    }
}

// Reads one table's entries onto the end of `entries`, in stream order.
void ReadParamEntries(zun::CheckedPacket& packet, ParamEntries& entries)
{
    const uint32_t count = packet.GetUInt8();
    ReserveParamEntries(entries, std::min<uint64_t>(count, packet.GetRemaining() / MIN_PARAM_ENTRY));
    for (uint32_t i = 0; i < count; ++i) {
        const bool isString = packet.GetUInt8() == 1;
        const int32_t id = packet.GetUInt24();
        ParamValue value;
        value.isString = isString;
        if (isString) {
            packet.GetString(value.stringValue);
        } else {
            value.intValue = packet.GetInt32();
        }
        if (packet.HasFailed()) {
            return;
        }
        entries.emplace_back(id, std::move(value));
    }
}

bool ParamIdBefore(const ParamEntries::value_type& a, const ParamEntries::value_type& b)
{
    return a.first < b.first;
}

// Sorts `entries` (in stream order, after the table's own) into the table
// and leaves them empty. Of the entries of one id, the later kind and value
// win; the other field keeps what the earlier ones gave it.
void SortParamEntriesIn(ParamTable& table, ParamEntries&& entries)
{
    // The usual record: one table, its ids ascending.
    if (table.empty() && std::adjacent_find(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                             return a.first >= b.first;
                         }) == entries.end()) {
        table.adopt_sequence(boost::container::ordered_unique_range, std::move(entries));
        return;
    }
    ParamEntries all = table.extract_sequence();
    if (all.empty()) {
        all = std::move(entries);
    } else {
        ReserveParamEntries(all, entries.size());
        std::move(entries.begin(), entries.end(), std::back_inserter(all));
        entries.clear();
    }
    // Stable: the stream order of an id's entries decides.
    if (!std::is_sorted(all.begin(), all.end(), ParamIdBefore)) {
        std::stable_sort(all.begin(), all.end(), ParamIdBefore);
    }
    size_t kept = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (kept > 0 && all[kept - 1].first == all[i].first) {
            ParamValue& entry = all[kept - 1].second;
            ParamValue& later = all[i].second;
            entry.isString = later.isString;
            if (later.isString) {
                entry.stringValue = std::move(later.stringValue);
            } else {
                entry.intValue = later.intValue;
            }
        } else {
            if (kept != i) {
                all[kept] = std::move(all[i]);
            }
            ++kept;
        }
    }
    all.erase(all.begin() + ptrdiff_t(kept), all.end());
    table.adopt_sequence(boost::container::ordered_unique_range, std::move(all));
}

} // namespace

void ParamTableScope::SortEntriesIn()
{
    SortParamEntriesIn(m_table, std::move(m_entries));
    m_entries = ParamEntries();
}

void DecodeParamTable(zun::CheckedPacket& packet, ParamTable& table)
{
    ParamTableScope* pScope = t_pParamTableScope;
    if (pScope != nullptr && &pScope->m_table == &table) {
        ReadParamEntries(packet, pScope->m_entries);
        return;
    }
    ParamEntries entries;
    ReadParamEntries(packet, entries);
    if (!entries.empty()) {
        SortParamEntriesIn(table, std::move(entries));
    }
}

int32_t GetIntParam(const ParamTable& table, int32_t group, int32_t ownerId, int32_t id, int32_t defaultValue)
{
    const auto it = table.find(id);
    if (it == table.end()) {
        return defaultValue;
    }
    if (it->second.isString) {
        ReportWrongKindOnce(group, ownerId, id, false);
        return defaultValue;
    }
    return it->second.intValue;
}

vmk::string GetStringParam(const ParamTable& table, int32_t group, int32_t ownerId, int32_t id,
                           std::string_view defaultValue)
{
    const auto it = table.find(id);
    if (it == table.end()) {
        return vmk::string(defaultValue);
    }
    if (!it->second.isString) {
        ReportWrongKindOnce(group, ownerId, id, true);
        return vmk::string(defaultValue);
    }
    return it->second.stringValue;
}

} // namespace zun::tidemark
