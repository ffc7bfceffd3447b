#include "libs/bytepacking/Packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Packet;
using Bytes = std::vector<uint8_t>;

Bytes Written(const Packet& p)
{
    return Bytes(p.GetData(), p.GetData() + p.GetPos());
}

enum class Smart { Smart, Signed, Big, TwoOrFour };

template <class P>
int64_t ReadSmart(P& p, Smart form)
{
    switch (form) {
    case Smart::Smart: return p.GetSmart();
    case Smart::Signed: return p.GetSignedSmart();
    case Smart::Big: return p.GetBigSmart();
    case Smart::TwoOrFour: return p.GetSmart2Or4();
    }
    return 0;
}

struct SmartCase {
    Smart form;
    Bytes bytes;
    int64_t value;
};

TEST(PacketSmart, ReadsBoundaryValuesAndTheirLengths)
{
    const SmartCase cases[] = {
        {Smart::Smart, {0x00}, 0},
        {Smart::Smart, {0x7F}, 127},
        {Smart::Smart, {0x80, 0x00}, 0},
        {Smart::Smart, {0x80, 0x80}, 128},
        {Smart::Smart, {0xFF, 0xFF}, 32767},
        {Smart::Signed, {0x00}, -64},
        {Smart::Signed, {0x40}, 0},
        {Smart::Signed, {0x7F}, 63},
        {Smart::Signed, {0x80, 0x00}, -16384},
        {Smart::Signed, {0xC0, 0x00}, 0},
        {Smart::Signed, {0xFF, 0xFF}, 16383},
        {Smart::Big, {0x00, 0x00}, 0},
        {Smart::Big, {0x7F, 0xFE}, 32766},
        {Smart::Big, {0x7F, 0xFF}, -1},
        {Smart::Big, {0x80, 0x00, 0x7F, 0xFF}, 32767},
        {Smart::Big, {0x80, 0x00, 0x00, 0x00}, 0},
        {Smart::Big, {0xFF, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF},
        {Smart::TwoOrFour, {0x7F, 0xFF}, 32767},
        {Smart::TwoOrFour, {0x00, 0x05}, 5},
        {Smart::TwoOrFour, {0x80, 0x00, 0x80, 0x00}, 32768},
        {Smart::TwoOrFour, {0xFF, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF},
    };
    for (const SmartCase& c : cases) {
        // A trailing byte shows that only the form's own bytes are taken.
        Bytes data = c.bytes;
        data.push_back(0xAA);
        Packet fatal(data.data(), data.size());
        EXPECT_EQ(ReadSmart(fatal, c.form), c.value) << int(c.form) << " first byte " << int(c.bytes[0]);
        EXPECT_EQ(fatal.GetPos(), c.bytes.size());

        CheckedPacket checked(data.data(), data.size());
        EXPECT_EQ(ReadSmart(checked, c.form), c.value);
        EXPECT_EQ(checked.GetPos(), c.bytes.size());
        EXPECT_FALSE(checked.HasFailed());

        // Cut one byte short, the checked form fails and gives 0.
        CheckedPacket cut(c.bytes.data(), c.bytes.size() - 1);
        EXPECT_EQ(ReadSmart(cut, c.form), 0);
        EXPECT_TRUE(cut.HasFailed());
        EXPECT_EQ(cut.GetPos(), cut.GetSize());
    }
}

TEST(PacketSmartDeathTest, ShortReadsNameTheirCheck)
{
    const uint8_t one[] = {0x01};
    Packet atEnd(one, 1);
    atEnd.Skip(1);
    // The first byte goes through the element access.
    EXPECT_DEATH(atEnd.GetSmart(), "Index of 1 outside range 0 to 0");
    // The longer forms follow the template read rule.
    const uint8_t half[] = {0x80};
    Packet p(half, 1);
    EXPECT_DEATH(p.GetSmart(), "Expected pos\\(2\\) to be <= size\\(1\\)");
    const uint8_t three[] = {0x80, 0, 0};
    Packet q(three, 3);
    EXPECT_DEATH(q.GetBigSmart(), "Expected pos\\(4\\) to be <= size\\(3\\)");
}

struct VarIntCase {
    uint32_t value;
    Bytes bytes;
};

TEST(PacketVarInt, UsesTheFewestGroupsAndReadsThemBack)
{
    const VarIntCase cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const VarIntCase& c : cases) {
        Packet out(8);
        out.PutVarInt(c.value);
        EXPECT_EQ(Written(out), c.bytes) << c.value;

        Bytes data = c.bytes;
        data.push_back(0x55);
        CheckedPacket in(data.data(), data.size());
        EXPECT_EQ(in.GetVarInt(), c.value);
        EXPECT_EQ(in.GetPos(), c.bytes.size());
        EXPECT_FALSE(in.HasFailed());

        // Without its last group the number has no end.
        CheckedPacket cut(c.bytes.data(), c.bytes.size() - 1);
        EXPECT_EQ(cut.GetVarInt(), 0u);
        EXPECT_TRUE(cut.HasFailed());
    }
}

TEST(PacketVarIntDeathTest, UnendedNumberAndFullPacketAreFatal)
{
    const uint8_t data[] = {0x81, 0x80};
    Packet p(data, sizeof(data));
    EXPECT_DEATH(p.GetVarInt(), "Index of 2 outside range 0 to 1");
    Packet out(1);
    EXPECT_DEATH(out.PutVarInt(128), "m_pos \\+ sizeof\\(T\\) <= m_data.size\\(\\)");
}

TEST(PacketVarIntDeathTest, RoomIsCheckedForTheWholeNumberFromThePosition)
{
    // The smallest value of each length, after one byte already written.
    const VarIntCase cases[] = {
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
    };
    for (const VarIntCase& c : cases) {
        Bytes expected{0x55};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        Packet fits(expected.size());
        fits.PutUInt8(0x55);
        fits.PutVarInt(c.value);
        EXPECT_EQ(Written(fits), expected) << c.value;

        Packet shortByOne(expected.size() - 1);
        shortByOne.PutUInt8(0x55);
        EXPECT_DEATH(shortByOne.PutVarInt(c.value), "m_pos \\+ sizeof\\(T\\) <= m_data.size\\(\\)") << c.value;
    }
}

// ---------------------------------------------------------------------------
// Strings.

struct PutStringCase {
    const char* name;
    std::string text;
    bool leadingZero;
    Bytes bytes;
};

TEST(PacketString, PutWritesTheCodePageAndATerminator)
{
    const PutStringCase cases[] = {
        {"ascii", "Hi", false, {'H', 'i', 0}},
        {"empty", "", false, {0}},
        {"e acute", "\xC3\xA9", false, {0xE9, 0}},
        {"euro", "\xE2\x82\xAC", false, {0x80, 0}},
        {"Y diaeresis", "\xC5\xB8", false, {0x9F, 0}},
        {"outside the code page", "\xC4\x80", false, {'?', 0}},
        {"leading zero", "A", true, {0, 'A', 0}},
        // A sequence cut off by the end of the text gives a 0 byte.
        {"cut sequence", "A\xC3", false, {'A', 0, 0}},
    };
    for (const PutStringCase& c : cases) {
        Packet p(16);
        p.PutString(c.text, c.leadingZero);
        EXPECT_EQ(Written(p), c.bytes) << c.name;
    }
}

TEST(PacketStringDeathTest, PutNeedsRoomForTheUtf8Length)
{
    // "é" needs two code-page bytes but asks for three.
    Packet exact(3);
    exact.PutString("\xC3\xA9");
    EXPECT_EQ(exact.GetPos(), 2u);
    Packet p(2);
    EXPECT_DEATH(p.PutString("\xC3\xA9"), "m_pos \\+ len \\+ 1 <= m_data.size\\(\\)");
}

struct GetStringCase {
    const char* name;
    Bytes bytes;
    bool leadingZero;
    std::string text;
    uint32_t result;
    uint64_t pos;
};

TEST(PacketString, GetDecodesTheCodePage)
{
    const GetStringCase cases[] = {
        {"undefined byte dropped", {0x80, 0x81, 'A', 0, 'z'}, false, "\xE2\x82\xAC" "A", 3, 4},
        {"latin-1 range", {0xA0, 0xFF, 0}, false, "\xC2\xA0\xC3\xBF", 2, 3},
        {"ascii runs around code-page bytes", {'a', 'b', 0xE9, 'c', 'd', 0x80, 0}, false,
         "ab\xC3\xA9" "cd\xE2\x82\xAC", 6, 7},
        {"lone terminator", {0, 'z'}, false, "", 0, 1},
        {"flag without zero", {'A', 0}, true, "", 0, 1},
        {"flag with zero", {0, 'A', 0}, true, "A", 1, 3},
    };
    for (const GetStringCase& c : cases) {
        Packet fatal(c.bytes.data(), c.bytes.size());
        vmk::string text = "previous";
        EXPECT_EQ(fatal.GetString(text, c.leadingZero), c.result) << c.name;
        EXPECT_EQ(std::string(text), c.text) << c.name;
        EXPECT_EQ(fatal.GetPos(), c.pos) << c.name;

        CheckedPacket checked(c.bytes.data(), c.bytes.size());
        text = "previous";
        EXPECT_EQ(checked.GetString(text, c.leadingZero), c.result) << c.name;
        EXPECT_EQ(std::string(text), c.text) << c.name;
        // A leading byte other than 0 is data that does not fit, like any
        // other read that fails.
        const bool fails = c.leadingZero && c.bytes[0] != 0;
        EXPECT_EQ(checked.HasFailed(), fails) << c.name;
        EXPECT_EQ(checked.GetPos(), fails ? c.bytes.size() : c.pos) << c.name;
    }
}

// What a checked packet does with a string that does not fit: fails, ends
// at its end and gives an empty string; for both string forms.
TEST(PacketString, StringsThatDoNotFitFailACheckedPacket)
{
    const struct {
        const char* name;
        Bytes bytes;
        bool leadingZero;
    } cases[] = {
        {"no terminator", {'A', 'B'}, false},
        {"no terminator after the leading zero", {0, 'A', 'B'}, true},
        {"leading byte not zero", {'A', 0, 'B', 0}, true},
        {"leading byte missing", {}, true},
    };
    for (const auto& c : cases) {
        for (const bool raw : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (raw ? ", raw bytes" : ", code page"));
            CheckedPacket p(c.bytes.data(), c.bytes.size());
            vmk::string text = "previous";
            EXPECT_EQ(raw ? p.GetCString(text, c.leadingZero) : p.GetString(text, c.leadingZero), 0u);
            EXPECT_TRUE(text.empty());
            EXPECT_TRUE(p.HasFailed());
            EXPECT_EQ(p.GetPos(), c.bytes.size());
            // Later reads fail the same way.
            EXPECT_EQ(p.GetString(text), 0u);
            EXPECT_TRUE(p.HasFailed());
        }
    }
}

TEST(PacketStringDeathTest, MissingTerminatorIsFatal)
{
    const uint8_t data[] = {'A', 'B'};
    Packet p(data, sizeof(data));
    vmk::string text;
    EXPECT_DEATH(p.GetString(text), "m_pos \\+ len \\+ 1 <= m_data.size\\(\\)");
    EXPECT_DEATH(p.GetCString(text), "m_pos \\+ len \\+ 1 <= m_data.size\\(\\)");
}

TEST(PacketString, CodePageRoundTripLosesOnlyTheUndefinedBytes)
{
    Bytes all;
    for (int b = 1; b <= 255; ++b) {
        all.push_back(static_cast<uint8_t>(b));
    }
    all.push_back(0);
    Packet in(all.data(), all.size());
    vmk::string text;
    EXPECT_EQ(in.GetString(text), 255u);

    Packet out(4 * 256);
    out.PutString(text);
    Bytes expected;
    for (int b = 1; b <= 255; ++b) {
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) {
            expected.push_back(static_cast<uint8_t>(b));
        }
    }
    expected.push_back(0);
    EXPECT_EQ(Written(out), expected);
}

TEST(PacketString, CStringsCarryRawBytes)
{
    Packet out(8);
    out.PutCString("\x81\xFFz", 3, true);
    EXPECT_EQ(Written(out), (Bytes{0, 0x81, 0xFF, 'z', 0}));

    Packet in(out.GetData(), out.GetPos());
    vmk::string text;
    EXPECT_EQ(in.GetCString(text, true), 3u);
    EXPECT_EQ(std::string(text), "\x81\xFFz");
    EXPECT_EQ(in.GetPos(), 5u);
}

} // namespace
