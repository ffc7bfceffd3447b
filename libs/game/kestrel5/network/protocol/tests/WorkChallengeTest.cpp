#include "libs/game/kestrel5/network/protocol/WorkChallenge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::game::WorkChallenge;
using Bytes = std::vector<uint8_t>;

TEST(WorkChallenge, FormatsBothNumbersInHexWithoutPaddingThenTheText)
{
    struct Case {
        int32_t firstValue;
        int32_t difficulty;
        const char* text;
        const char* formatted;
    };
    const Case cases[] = {
        {1, 20, "abc", "114abc"},
        {255, 0, "", "ff0"},
        {0, 0, "x", "00x"},
        {16, 171, "T", "10abT"},
    };
    for (const Case& c : cases) {
        WorkChallenge challenge;
        challenge.m_firstValue = c.firstValue;
        challenge.m_difficulty = c.difficulty;
        challenge.m_text = c.text;
        EXPECT_EQ(challenge.Format(), c.formatted);
        EXPECT_EQ(challenge.GetPrefix(), c.formatted);
    }
}

TEST(WorkChallenge, ReadsTheFieldsAndStopsAfterTheTextsTerminator)
{
    const Bytes bytes = {0xFF, 0x14, 'a', 'b', 0x00, 0x77};
    CheckedPacket packet(bytes.data(), bytes.size());
    const WorkChallenge challenge(packet);
    EXPECT_FALSE(packet.HasFailed());
    EXPECT_EQ(challenge.m_firstValue, 255);
    EXPECT_EQ(challenge.m_difficulty, 20);
    EXPECT_EQ(challenge.m_text, "ab");
    EXPECT_EQ(packet.GetPos(), 5u);

    // Two bytes and an empty text advance by three.
    const Bytes empty = {1, 2, 0};
    CheckedPacket second(empty.data(), empty.size());
    WorkChallenge other;
    EXPECT_TRUE(other.Read(second));
    EXPECT_EQ(second.GetPos(), 3u);
    EXPECT_EQ(other.Format(), "12");
}

TEST(WorkChallenge, TextIsReadFromTheCodePageAsUtf8)
{
    // 0xE9 is e-acute, 0x80 the euro sign.
    const Bytes bytes = {1, 1, 0xE9, 0x80, 0};
    CheckedPacket packet(bytes.data(), bytes.size());
    const WorkChallenge challenge(packet);
    EXPECT_EQ(challenge.m_text, "\xC3\xA9\xE2\x82\xAC");
}

TEST(WorkChallenge, MessageEndingEarlyFailsWithAnEmptyRecord)
{
    const Bytes cases[] = {{}, {1}, {1, 2}, {1, 2, 'a', 'b'}};
    for (const Bytes& bytes : cases) {
        CheckedPacket packet(bytes.data(), bytes.size());
        WorkChallenge challenge;
        EXPECT_FALSE(challenge.Read(packet)) << bytes.size();
        EXPECT_TRUE(packet.HasFailed());
        EXPECT_EQ(challenge.m_difficulty, 0);
        EXPECT_TRUE(challenge.m_text.empty());
    }
}

} // namespace
