#include "libs/game/kestrel5/config/ProgressionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using zun::game::g_progressionTable;

// Read by an ordinary static initialiser of another unit: the table must
// already be built then.
const uint64_t g_sizeSeenBeforeMain = g_progressionTable.size();
const uint32_t g_firstSeenBeforeMain = g_progressionTable.size() > 0 ? g_progressionTable[0] : 0;

TEST(ProgressionTable, BuiltBeforeAnyReader)
{
    EXPECT_EQ(g_sizeSeenBeforeMain, 120u);
    EXPECT_EQ(g_firstSeenBeforeMain, 83u);
}

TEST(ProgressionTable, ValuesGrowStrictlyAndStayBelowTwoToTheThirty)
{
    ASSERT_EQ(g_progressionTable.size(), zun::game::PROGRESSION_TABLE_SIZE);
    const std::vector<uint32_t> first(g_progressionTable.begin(), g_progressionTable.begin() + 8);
    EXPECT_EQ(first, (std::vector<uint32_t>{83, 174, 276, 388, 512, 650, 801, 969}));
    for (uint32_t i = 1; i < g_progressionTable.size(); ++i) {
        EXPECT_GT(g_progressionTable[i], g_progressionTable[i - 1]) << i;
    }
    EXPECT_LT(g_progressionTable[119u], uint32_t(1) << 30);
    // The steps roughly double every 7 elements.
    const double ratio = double(g_progressionTable[110u] - g_progressionTable[109u]) /
                         double(g_progressionTable[103u] - g_progressionTable[102u]);
    EXPECT_NEAR(ratio, 2.0, 0.05);
}

} // namespace
