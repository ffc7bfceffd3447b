#include "libs/game/kestrel5/config/ProgressionTable.h"

#include <cmath>

namespace zun::game {

namespace {

// Element i is a quarter (rounded down) of the sum of the first i + 1 terms
// floor(300 * 2^(L / 7) + L), L = 1, 2, ... The exponent is L times the
// double nearest 1/7 and the multiply-add is fused (one rounding), so every
// term is the same whatever the compiler's contraction settings. The sums
// stay below 2^32.
vmk::Array<uint32_t> BuildProgressionTable()
{
    constexpr double ONE_SEVENTH = 0.14285714285714285;
    vmk::Array<uint32_t> table(PROGRESSION_TABLE_SIZE);
    uint32_t sum = 0;
    for (uint32_t level = 1; level <= PROGRESSION_TABLE_SIZE; ++level) {
        const double growth = std::exp2(double(level) * ONE_SEVENTH);
        sum += uint32_t(std::floor(std::fma(growth, 300.0, double(level))));
        table[level - 1] = sum >> 2;
    }
    return table;
}

} // namespace

// After the heap (101) and the main thread's record (102), before every
// static initialiser of default priority that might read it.
__attribute__((init_priority(110))) const vmk::Array<uint32_t> g_progressionTable = BuildProgressionTable();

} // namespace zun::game
