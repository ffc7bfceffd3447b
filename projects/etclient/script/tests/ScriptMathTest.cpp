#include "libs/math/Random.h"
#include "projects/etclient/script/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace zun {
namespace {

using scripttest::ScriptMachine;

struct MathCase {
    int32_t code;
    std::vector<int32_t> operands; // push order
    int32_t result;
};

std::string PushAll(const std::vector<int32_t>& operands)
{
    std::string text;
    for (int32_t value : operands) {
        text += "push_int " + std::to_string(value) + "\n";
    }
    return text;
}

TEST(ScriptMath, OperationsGiveTheirExactResults)
{
    const std::vector<MathCase> cases = {
        {4000, {INT_MAX, 1}, INT_MIN},
        {4001, {INT_MIN, 1}, INT_MAX},
        {4002, {65536, 65536}, 0},
        {4003, {7, -2}, -3},
        {4003, {INT_MIN, -1}, INT_MIN},
        {4006, {0, 100, 0, 10, 5}, 50},
        {4006, {INT_MIN, 0, 0, 1, 0}, INT_MIN},
        {4006, {0, 2, 0, -1, INT_MAX}, 2},
        {4006, {0, 0, INT_MIN, INT_MAX, 0}, 0},
        {4007, {250, 10}, 275},
        {4007, {-250, 10}, -275},
        {4008, {0, 33}, 2},
        {4009, {-1, 31}, INT_MAX},
        {4010, {INT_MIN, 31}, 1},
        {4011, {7, 0}, 7},
        {4011, {-7, 2}, -1},
        {4011, {INT_MIN, -1}, 0},
        {4012, {0, 0}, 0},
        {4012, {2, -1}, 0},
        {4012, {2, 31}, INT_MAX},
        {4012, {3, 2}, 9},
        {4012, {-2, 31}, INT_MIN},
        {4012, {2, INT_MIN}, 0},
        {4013, {27, 3}, 3},
        {4013, {16, 4}, 2},
        {4013, {1000, 0}, INT_MAX},
        {4013, {-8, 3}, -2},
        {4013, {-9, 2}, 0},
        {4013, {-9, 5}, 0},
        {4014, {12, 10}, 8},
        {4015, {12, 10}, 14},
        {4018, {100000, 3, 100000}, -961633963},
        {4018, {INT_MIN, -1, INT_MIN}, 0},
        {4025, {-1}, 32},
        {4026, {5, 2}, 1},
        {4027, {0, 0, 31}, 0},
        {4027, {0, 4, 7}, 240},
        {4028, {255, 4, 7}, 15},
        {4029, {240, 4, 7}, 15},
        {4029, {-1, 31, 0}, 2}, // shifts of 31 and 62 & 31
        {4030, {0, 20, 4, 7}, 240},
        {4030, {0, -1, 0, 3}, -1},
        {4032, {4096}, 16384},
        {4032, {0}, 0},
        {4032, {20480}, 16384},
        {4032, {8192}, 0},
        {4033, {4096}, 0},
        {4033, {8192}, -16384},
        {4034, {1, 0}, 4096},
        {4034, {0, -1}, 8192},
        {4034, {-1, 0}, 12288},
        {4035, {-5}, 5},
        {4035, {INT_MIN}, INT_MIN},
        {4005, {0}, 0},
    };
    for (const MathCase& c : cases) {
        ScriptMachine machine;
        machine.m_archive.Add(1, PushAll(c.operands) + std::to_string(c.code) + "\n return");
        machine.Start();
        ASSERT_TRUE(machine.Run(1));
        EXPECT_EQ(machine.m_pRunner->m_error.m_status, 0) << c.code;
        EXPECT_EQ(machine.IntStack(), std::vector<int32_t>{c.result}) << c.code << " " << ::testing::PrintToString(c.operands);
    }
}

TEST(ScriptMath, FailuresStopTheScriptWithStatusOne)
{
    const std::vector<MathCase> cases = {
        {4003, {1, 0}, 0},        {4006, {0, 1, 5, 5, 0}, 0}, {4018, {1, 0, 1}, 0},
        {4004, {65536}, 0},       {4005, {65535}, 0},         {4005, {INT_MAX}, 0},
        {4000, {1}, 0},           {4016, {1, 2}, 0},          {4036, {}, 0},
    };
    for (const MathCase& c : cases) {
        ScriptMachine machine;
        machine.m_archive.Add(1, PushAll(c.operands) + std::to_string(c.code) + "\n return");
        machine.Start();
        ASSERT_TRUE(machine.Run(1));
        EXPECT_NE(machine.m_pRunner->m_error.m_status, 0) << c.code;
        EXPECT_EQ(machine.m_host.m_reports.size(), 1u) << c.code;
    }
}

// The generator written here from its definition.
uint32_t g_lcg = 0;
int32_t ModelDraw(int32_t max)
{
    g_lcg = uint32_t((uint64_t(g_lcg) * 31415821u + 1) & 0x3FFFFFFF);
    return (int32_t(g_lcg >> 15) * max) >> 15;
}

TEST(ScriptMath, RandomDrawsFromTheSharedGenerator)
{
    ScriptMachine machine;
    machine.m_archive.Add(1, "push_int 100\n random\n push_int 6\n randominc\n push_int -50\n random\n return");
    machine.Start();
    Random::SetState(987654);
    g_lcg = 987654;
    ASSERT_TRUE(machine.Run(1));
    const std::vector<int32_t> first = machine.IntStack();
    const int32_t a = ModelDraw(100);
    const int32_t b = ModelDraw(7);
    const int32_t c = ModelDraw(-50);
    EXPECT_EQ(first, (std::vector<int32_t>{a, b, c}));
    // The client's own draw continues the same sequence.
    EXPECT_EQ(Random::NextInt(1000), ModelDraw(1000));
    for (int32_t value : {first[0], first[1]}) {
        EXPECT_GE(value, 0);
    }
    EXPECT_LE(first[2], 0);
}

} // namespace
} // namespace zun
