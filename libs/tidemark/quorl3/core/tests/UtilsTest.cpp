#include "libs/tidemark/quorl3/core/Utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;

TEST(Utils, BitHelpers)
{
    const std::pair<uint32_t, int> lengths[] = {{0, 0}, {1, 1}, {4, 3}, {7, 3}, {255, 8}, {256, 9}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}};
    for (const auto& [value, length] : lengths) {
        EXPECT_EQ(BitLength(value), length) << value;
    }
    struct Reverse {
        uint32_t value;
        int n;
        uint32_t expected;
    };
    const Reverse reverses[] = {
        {1, 3, 4}, {0b1101, 4, 0b1011}, {0b1101, 5, 0b10110}, {0xFF, 0, 0}, {0xFF, -3, 0}, {0x1, 32, 0x80000000u},
        {0x80000000u, 32, 1}, {0x12345678u, 32, 0x1E6A2C48u}, {0x0F, 8, 0xF0}, {0xF0000000u, 4, 0}, {1, 33, 0}, {2, 33, 0x80000000u},
        {0xFFFFFFFFu, 64, 0},
    };
    for (const Reverse& test : reverses) {
        EXPECT_EQ(ReverseBits(test.value, test.n), test.expected) << test.value << " " << test.n;
    }
    EXPECT_EQ(UnsignedShiftRight(-1, 60), 15);
    EXPECT_EQ(UnsignedShiftRight(-1, 64), -1); // the count is taken modulo 64
    EXPECT_EQ(UnsignedShiftRight(-1, 1), INT64_MAX);
    EXPECT_EQ(UnsignedShiftRight(256, 4), 16);
}

// Floor division: the value as written for negative dividends, (a - 1) / b + 1,
// gave 1 for -1 / 4 and 0 for -4 / 4, neither floor nor truncation.
TEST(Utils, DivideRoundBiasIsFloorDivision)
{
    struct Case {
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    const Case cases[] = {
        {7, 2, 3},   {6, 2, 3},   {0, 5, 0},   {-1, 4, -1}, {-4, 4, -1}, {-5, 4, -2},
        {-7, 2, -4}, {7, -2, -4}, {-7, -2, 3}, {-8, -2, 4}, {INT32_MIN, 1, INT32_MIN}, {INT32_MAX, -1, -INT32_MAX},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(DivideRoundBias(test.a, test.b), test.expected) << test.a << " / " << test.b;
    }
}

TEST(UtilsDeathTest, DivideByZero)
{
    EXPECT_DEATH(DivideRoundBias(1, 0), "b != 0");
}

TEST(Utils, GreatestCommonDivisor)
{
    struct Case {
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    const Case cases[] = {{22050, 44100, 22050}, {44100, 22050, 22050}, {44100, 48000, 300}, {12, 18, 6}, {7, 13, 1}, {0, 5, 5}, {5, 0, 5}, {0, 0, 0}};
    for (const Case& test : cases) {
        EXPECT_EQ(GreatestCommonDivisor(test.a, test.b), test.expected) << test.a << " " << test.b;
    }
    (void)GreatestCommonDivisor(INT32_MIN, -1); // no overflow
}

// Whatever thread reads the clock, it never returns less than a value any
// thread already got.
TEST(Utils, ClockNeverGoesBackAcrossThreads)
{
    std::atomic<int64_t> latest{GetCurrentTimeMs()};
    std::atomic<bool> backwards{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                const int64_t before = latest.load();
                const int64_t now = GetCurrentTimeMs();
                if (now < before) {
                    backwards = true;
                }
                int64_t seen = latest.load();
                while (now > seen && !latest.compare_exchange_weak(seen, now)) {
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(backwards);
    EXPECT_GT(GetCurrentTimeMs(), 0);
}

} // namespace
