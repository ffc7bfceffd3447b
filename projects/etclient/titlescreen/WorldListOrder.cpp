#include "projects/etclient/titlescreen/WorldListOrder.h"

#include <algorithm>
#include <cstring>

namespace zun {

namespace {

constexpr int32_t OFFLINE = -1;
// An offline world's population when the key is ascending: after every
// real one.
constexpr int32_t OFFLINE_ASCENDING = 2001;
constexpr std::string_view NO_ACTIVITY = "-";

// Compares without subtracting: ids and locations are the service's 32-bit
// values, whose difference may not fit.
int32_t Order(int64_t a, int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t FlagBit(int32_t flags, int32_t bit)
{
    return (flags & bit) != 0 ? 1 : 0;
}

} // namespace

int32_t CompareWorlds(const WorldSortFields& a, const WorldSortFields& b, int32_t key, bool reverse)
{
    switch (key) {
    case 1: {
        const int32_t offline = reverse ? OFFLINE : OFFLINE_ASCENDING;
        return Order(a.m_population == OFFLINE ? offline : a.m_population,
                     b.m_population == OFFLINE ? offline : b.m_population);
    }
    case 2: return Order(a.m_location, b.m_location);
    case 3: {
        const bool aNone = a.m_activity == NO_ACTIVITY;
        const bool bNone = b.m_activity == NO_ACTIVITY;
        if (aNone) {
            return bNone ? 0 : (reverse ? -1 : 1);
        }
        if (bNone) {
            return reverse ? 1 : -1;
        }
        const size_t shorter = std::min(a.m_activity.size(), b.m_activity.size());
        const int bytes = shorter == 0 ? 0 : std::memcmp(a.m_activity.data(), b.m_activity.data(), shorter);
        if (bytes != 0) {
            return bytes < 0 ? -1 : 1;
        }
        return Order(int64_t(a.m_activity.size()), int64_t(b.m_activity.size()));
    }
    case 4: return FlagBit(a.m_flags, 8) - FlagBit(b.m_flags, 8);
    case 5: return FlagBit(a.m_flags, 2) - FlagBit(b.m_flags, 2);
    case 6: return FlagBit(a.m_flags, 4) - FlagBit(b.m_flags, 4);
    case 7: return FlagBit(a.m_flags, 1) - FlagBit(b.m_flags, 1);
    default: return Order(a.m_id, b.m_id);
    }
}

} // namespace zun
