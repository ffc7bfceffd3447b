#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/Xr4Log.h"
#include "tests/support/content/PngWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun::testcontent;
using zun::CheckedPacket;
using zun::Xr4Compression;

std::vector<std::string> g_warnings;

class MippedPNG : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previous = zun::SetXr4LogSink([](const char* message) { g_warnings.emplace_back(message); });
    }
    void TearDown() override { zun::SetXr4LogSink(m_previous); }

    zun::Xr4LogSink m_previous = nullptr;
};

struct Level {
    uint32_t width;
    uint32_t height;
    uint8_t seed;
};

// Mipped input: image count, then per image its level count and per level a
// 4-byte length and the PNG.
Bytes MippedInput(const std::vector<std::vector<Level>>& images)
{
    Bytes out{uint8_t(images.size())};
    for (const std::vector<Level>& levels : images) {
        out.push_back(uint8_t(levels.size()));
        for (const Level& level : levels) {
            const Bytes pixels = PatternPixels(level.width, level.height, level.seed);
            const Bytes png = WriteRgbaPng(level.width, level.height, pixels);
            AppendBig32(out, uint32_t(png.size()));
            AppendBytes(out, png);
        }
    }
    return out;
}

Bytes BlockHeader(uint8_t levels, uint32_t width, uint32_t height)
{
    Bytes out{levels};
    AppendBig32(out, width);
    AppendBig32(out, height);
    return out;
}

Bytes Convert(const Bytes& input, bool& ok, uint64_t& pos)
{
    CheckedPacket packet(input.data(), input.size());
    ok = Xr4Compression::ConvertMippedPNG(packet);
    pos = packet.GetPos();
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}

TEST_F(MippedPNG, ImagesOfTheSameShapeFollowEachOther)
{
    const Bytes input = MippedInput({{{4, 2, 1}, {2, 1, 2}}, {{4, 2, 3}, {2, 1, 4}}});
    Bytes expected = BlockHeader(2, 4, 2);
    for (const uint8_t seed : {1, 2, 3, 4}) {
        const uint32_t side = seed % 2 == 1 ? 4 : 2;
        AppendBytes(expected, PatternPixels(side, side / 2, seed));
    }
    bool ok = false;
    uint64_t pos = 0;
    EXPECT_EQ(Convert(input, ok, pos), expected);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, expected.size());
}

TEST_F(MippedPNG, NoImagesEmptiesThePacket)
{
    bool ok = false;
    uint64_t pos = 1;
    EXPECT_TRUE(Convert(Bytes{0, 7, 7}, ok, pos).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, 0u);
}

TEST_F(MippedPNG, AnImageOfAnotherShapeEndsTheBlockWithZeros)
{
    // T = 2x2x4 + 1x1x4 = 20 for every image of the block.
    const std::vector<Level> first = {{2, 2, 10}, {1, 1, 20}};
    Bytes expected = BlockHeader(2, 2, 2);
    AppendBytes(expected, PatternPixels(2, 2, 10));
    AppendBytes(expected, PatternPixels(1, 1, 20));
    const uint64_t written = expected.size();
    expected.resize(9 + 2 * 20, 0);

    const struct {
        const char* name;
        std::vector<Level> second;
    } cases[] = {
        {"another level count", {{2, 2, 30}}},
        {"another size", {{4, 4, 30}, {2, 2, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        uint64_t pos = 0;
        EXPECT_EQ(Convert(MippedInput({first, c.second}), ok, pos), expected);
        EXPECT_TRUE(ok);
        EXPECT_EQ(pos, written);
    }
}

TEST_F(MippedPNG, LevelsThatShrinkToNothingTakeNoRoom)
{
    // 2x1 with three levels: T = 2x1x4 + 1x0x4 + 0x0x4 = 8. The 1x1 PNGs
    // of the lower levels find no room left.
    const Bytes input = MippedInput({{{2, 1, 5}, {1, 1, 6}, {1, 1, 7}}});
    Bytes expected = BlockHeader(3, 2, 1);
    AppendBytes(expected, PatternPixels(2, 1, 5));
    bool ok = false;
    uint64_t pos = 0;
    EXPECT_EQ(Convert(input, ok, pos), expected);
    EXPECT_TRUE(ok);
}

TEST_F(MippedPNG, ImagesWithoutLevelsAreSkipped)
{
    Bytes input = MippedInput({{{1, 1, 1}}, {}, {{1, 1, 2}}});
    Bytes expected = BlockHeader(1, 1, 1);
    AppendBytes(expected, PatternPixels(1, 1, 1));
    AppendBytes(expected, PatternPixels(1, 1, 2));
    expected.resize(9 + 3 * 4, 0);
    bool ok = false;
    uint64_t pos = 0;
    EXPECT_EQ(Convert(input, ok, pos), expected);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, 9u + 8u);
}

TEST_F(MippedPNG, BadContentReportsFailureAndEmptiesThePacket)
{
    Bytes badLevel = MippedInput({{{2, 2, 1}, {1, 1, 2}}});
    badLevel[badLevel.size() - 20] ^= 0xFF; // inside the second PNG
    const Bytes whole = MippedInput({{{2, 2, 1}}});
    const Bytes cut(whole.begin(), whole.end() - 3);
    const Bytes noLengths{1, 2};
    const struct {
        const char* name;
        Bytes input;
        const char* warning;
    } cases[] = {
        {"second level not a PNG", badLevel, "PNG decode failed at mip level 2/2"},
        {"PNG cut short", cut, "runs past"},
        {"no image count", {}, "no image count"},
        {"level count missing", Bytes{1}, "level count missing"},
        {"PNG length missing", noLengths, "length missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_warnings.clear();
        bool ok = true;
        uint64_t pos = 1;
        EXPECT_TRUE(Convert(c.input, ok, pos).empty());
        EXPECT_FALSE(ok);
        ASSERT_EQ(g_warnings.size(), 1u);
        EXPECT_NE(g_warnings[0].find(c.warning), std::string::npos) << g_warnings[0];
    }
}

} // namespace
