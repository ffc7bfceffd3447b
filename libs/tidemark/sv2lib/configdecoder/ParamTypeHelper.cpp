#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"

#include <algorithm>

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

void DecodeParamTable(zun::CheckedPacket& packet, ParamTable& table)
{
    const uint32_t count = packet.GetUInt8();
    table.reserve(table.size() + size_t(std::min<uint64_t>(count, packet.GetRemaining() / MIN_PARAM_ENTRY)));
    for (uint32_t i = 0; i < count; ++i) {
        const bool isString = packet.GetUInt8() == 1;
        const int32_t id = packet.GetUInt24();
        vmk::string text;
        int32_t number = 0;
        if (isString) {
            packet.GetString(text);
        } else {
            number = packet.GetInt32();
        }
        if (packet.HasFailed()) {
            return;
        }
        // Tables list their ids in ascending order as a rule: such an entry
        // goes to the end without a search.
        ParamValue& entry = table.empty() || table.rbegin()->first < id
                                ? table.emplace_hint(table.end(), id, ParamValue{})->second
                                : table[id];
        entry.isString = isString;
        if (isString) {
            entry.stringValue = std::move(text);
        } else {
            entry.intValue = number;
        }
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
