#pragma once
// The script sort of the world list: the comparison of two worlds under one
// key, and an in-place quicksort of an array of world pointers by a first
// and a second key. The list comes from the web service, so the sort must
// hold for any list: it partitions the Hoare way (worlds equal to the pivot
// split evenly, so a list of equal worlds sorts in n log n) and recurses on
// the smaller side only (the stack stays within log2 n frames).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace zun {

// What the comparison reads of a world.
struct WorldSortFields {
    int32_t m_id = 0;
    int32_t m_flags = 0;
    // -1: offline.
    int32_t m_population = 0;
    int32_t m_location = 0;
    // "-": no activity.
    std::string_view m_activity;
};

// Keys: 0 id (and every value outside 1..7), 1 population, 2 location,
// 3 activity, 4 flag 8, 5 flag 2, 6 flag 4, 7 flag 1. Negative, zero or
// positive as a orders before, with or after b; `reverse` only moves the
// offline worlds (key 1) and the missing activity (key 3) so that they come
// last once the caller negates the result for a descending key.
int32_t CompareWorlds(const WorldSortFields& a, const WorldSortFields& b, int32_t key, bool reverse);

// Sorts items[0..count-1] (pointers or handles; only they move) by key1,
// worlds equal on it by key2 (-1: none). `fieldsOf(item)` gives a world's
// fields. Equal worlds keep no particular order.
template <typename T, typename FieldsOf>
void SortWorldsBy(T* pItems, size_t count, int32_t key1, bool descending1, int32_t key2, bool descending2,
                  FieldsOf fieldsOf)
{
    if (count < 2) {
        return;
    }
    auto compare = [&](const WorldSortFields& a, const WorldSortFields& b) {
        int32_t result = CompareWorlds(a, b, key1, descending1);
        result = descending1 ? -result : result;
        if (result == 0 && key2 != -1) {
            result = CompareWorlds(a, b, key2, descending2);
            result = descending2 ? -result : result;
        }
        return result;
    };
    // Ranges still to sort: the larger side of each split waits here, so
    // at most log2(count) of them wait at once.
    struct Range {
        ptrdiff_t m_lo;
        ptrdiff_t m_hi;
    };
    Range pending[64];
    size_t pendingCount = 0;
    ptrdiff_t lo = 0;
    ptrdiff_t hi = ptrdiff_t(count) - 1;
    for (;;) {
        while (lo < hi) {
            const WorldSortFields pivot = fieldsOf(pItems[lo + (hi - lo) / 2]);
            ptrdiff_t i = lo - 1;
            ptrdiff_t j = hi + 1;
            for (;;) {
                // The pivot's own value stops both scans inside lo..hi.
                do {
                    ++i;
                } while (compare(fieldsOf(pItems[i]), pivot) < 0);
                do {
                    --j;
                } while (compare(fieldsOf(pItems[j]), pivot) > 0);
                if (i >= j) {
                    break;
                }
                std::swap(pItems[i], pItems[j]);
            }
            // lo..j and j+1..hi: keep the smaller, leave the larger.
            if (j - lo < hi - j) {
                pending[pendingCount++] = Range{j + 1, hi};
                hi = j;
            } else {
                pending[pendingCount++] = Range{lo, j};
                lo = j + 1;
            }
        }
        if (pendingCount == 0) {
            return;
        }
        --pendingCount;
        lo = pending[pendingCount].m_lo;
        hi = pending[pendingCount].m_hi;
    }
}

} // namespace zun
