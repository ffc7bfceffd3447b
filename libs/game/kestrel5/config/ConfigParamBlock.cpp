#include "libs/game/kestrel5/config/ConfigParamBlock.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zun::game {

namespace {

// Kind, key and at least a text's NUL.
constexpr uint64_t LEAST_PAIR_BYTES = 5;
constexpr uint8_t KIND_STRING = 1;

using ParamPairs = ConfigParamMap::Values::sequence_type;

// Room for `more` pairs, at least doubling the capacity: a record of many
// blocks moves its pairs once per doubling, not once per block.
void ReserveParamPairs(ParamPairs& pairs, uint64_t more)
{
    const uint64_t wanted = pairs.size() + more;
    if (wanted > pairs.capacity()) {
        pairs.reserve(size_t(std::max<uint64_t>(wanted, 2 * uint64_t(pairs.capacity()))));
    }
}

bool ParamKeyBefore(const ParamPairs::value_type& a, const ParamPairs::value_type& b)
{
    return a.first < b.first;
}

} // namespace

const char* DecodeParamBlock(CheckedPacket& packet, vmk::shared_ptr<ConfigParamMap>& map)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return nullptr;
    }
    if (count * LEAST_PAIR_BYTES > packet.GetRemaining()) {
        return "parameter list longer than the bytes left";
    }
    const bool created = map.get() == nullptr;
    if (created) {
        map = vmk::make_shared<ConfigParamMap>();
    }
    ParamPairs& pending = map->m_pending;
    const size_t kept = pending.size();
    ReserveParamPairs(pending, count);
    for (uint32_t i = 0; i < count && !packet.HasFailed(); ++i) {
        const uint8_t kind = packet.GetUInt8();
        const int32_t key = packet.GetUInt24();
        VarValue value;
        if (kind == KIND_STRING) {
            vmk::string text;
            packet.GetString(text);
            value.SetString(std::move(text));
        } else {
            value.SetInt(packet.GetInt32());
        }
        pending.emplace_back(key, std::move(value));
    }
    if (packet.HasFailed()) {
        if (created) {
            map = nullptr;
        } else {
            pending.erase(pending.begin() + ptrdiff_t(kept), pending.end());
        }
    }
    return nullptr;
}

void SortParamBlocksIn(ConfigParamMap& map)
{
    if (map.m_pending.empty()) {
        return;
    }
    // The usual record: one block, its keys ascending.
    if (map.m_values.empty() &&
        std::adjacent_find(map.m_pending.begin(), map.m_pending.end(),
                           [](const auto& a, const auto& b) { return a.first >= b.first; }) == map.m_pending.end()) {
        map.m_values.adopt_sequence(boost::container::ordered_unique_range, std::move(map.m_pending));
        map.m_pending = ParamPairs();
        return;
    }
    ParamPairs all = map.m_values.extract_sequence();
    if (all.empty()) {
        all = std::move(map.m_pending);
    } else {
        ReserveParamPairs(all, map.m_pending.size());
        std::move(map.m_pending.begin(), map.m_pending.end(), std::back_inserter(all));
    }
    map.m_pending = ParamPairs();
    // Stable, and std::unique keeps the first of equal keys: the stream
    // order decides.
    if (!std::is_sorted(all.begin(), all.end(), ParamKeyBefore)) {
        std::stable_sort(all.begin(), all.end(), ParamKeyBefore);
    }
    all.erase(std::unique(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              all.end());
    map.m_values.adopt_sequence(boost::container::ordered_unique_range, std::move(all));
}

} // namespace zun::game
