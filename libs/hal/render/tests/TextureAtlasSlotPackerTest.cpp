// The atlas cell packer: first fit from the top-left, the resume point of
// equal sizes, skipping occupants, frees, borders and the withheld last
// row and column.

#include "libs/hal/render/TextureAtlasSlotPacker.h"

#include <gtest/gtest.h>

namespace {

using namespace zun::graphicutils;
using Slot = TextureAtlasSlotPacker::Slot;

TextureAtlasDesc Desc(int32_t cellSize, int32_t cells, int32_t border, int32_t compressedBorder = 0)
{
    TextureAtlasDesc desc;
    desc.m_values = {cellSize, cells, border, compressedBorder, 5, 3, 0, 0, 1};
    return desc;
}

TEST(TextureAtlasSlotPackerTest, ConstructionTakesTheSetOfTheCompressedFlag)
{
    const TextureAtlasSlotPacker plain(Desc(10, 100, 1, 2), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    EXPECT_EQ(plain.GetTextureResolution(), 1024u) << "1000 texels round up";
    EXPECT_EQ(plain.GetBorder(), 1);
    EXPECT_EQ(plain.GetMipLimit(), 5);
    EXPECT_EQ(plain.GetAtlasUsage(), TextureAtlasUsage::USAGE_UNCOMPRESSED);
    EXPECT_EQ(plain.GetCell(99, 99), (TextureAtlasSlotPacker::Cell{-1, 0, false}));
    const TextureAtlasSlotPacker compressed(Desc(16, 64, 1, 2), TextureAtlasUsage::USAGE_COMPRESSED, true);
    EXPECT_EQ(compressed.GetTextureResolution(), 1024u) << "1024 stays";
    EXPECT_EQ(compressed.GetBorder(), 2);
    EXPECT_EQ(compressed.GetMipLimit(), 3);
}

TEST(TextureAtlasSlotPackerTest, SlotsAreFirstFitAndSkipTheirOccupants)
{
    // 8 x 8 cells of 4 texels, border 1: a 8-texel texture takes 4 x 4 cells.
    TextureAtlasSlotPacker packer(Desc(4, 8, 1), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    const Slot a = packer.Allocate(8);
    EXPECT_EQ(a, (Slot{0, 0, 8}));
    packer.Mark(true, 7, 8, a);
    EXPECT_EQ(packer.GetCell(3, 3), (TextureAtlasSlotPacker::Cell{7, 8, true}));
    EXPECT_EQ(packer.GetCell(4, 0).m_textureId, -1);
    const Slot b = packer.Allocate(8);
    EXPECT_EQ(b, (Slot{4, 0, 8})) << "next to the first, after skipping its width";
    packer.Mark(false, 8, 8, b);
    // A 4-texel texture (3 x 3 cells) starts below them.
    const Slot c = packer.Allocate(4);
    EXPECT_EQ(c, (Slot{0, 4, 4}));
    packer.Mark(false, 9, 4, c);
    const Slot d = packer.Allocate(8);
    EXPECT_EQ(d, (Slot{3, 4, 8})) << "scanned from the top (the last size differs), past the 3-cell occupant";
    packer.Mark(false, 10, 8, d);
    EXPECT_EQ(packer.Allocate(8), Slot{}) << "full for that size";
    EXPECT_EQ(packer.Allocate(40), Slot{}) << "larger than the grid";
}

TEST(TextureAtlasSlotPackerTest, FreedSlotsAreFoundAgainAndMoveTheResumePointBack)
{
    TextureAtlasSlotPacker packer(Desc(4, 8, 0), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    Slot slots[4];
    for (int i = 0; i < 4; ++i) {
        slots[i] = packer.Allocate(16);
        packer.Mark(false, i, 16, slots[i]);
    }
    EXPECT_EQ(slots[3], (Slot{4, 4, 16}));
    packer.Free(slots[1]);
    EXPECT_EQ(packer.GetCell(4, 0), (TextureAtlasSlotPacker::Cell{}));
    EXPECT_EQ(packer.GetResumePoint(), (Slot{4, 0, 16})) << "moved back to the freed slot";
    EXPECT_EQ(packer.Allocate(16), (Slot{4, 0, 16}));
    // An earlier slot of the size moves it further back; a later one resets
    // it.
    packer.Free(slots[0]);
    EXPECT_EQ(packer.GetResumePoint(), (Slot{0, 0, 16}));
    packer.Free(Slot{0, 4, 16});
    EXPECT_EQ(packer.GetResumePoint(), (Slot{0, 0, 0})) << "not before the resume point";
}

TEST(TextureAtlasSlotPackerTest, TheWithheldRowAndColumnStayFree)
{
    TextureAtlasSlotPacker packer(Desc(4, 4, 0), TextureAtlasUsage::USAGE_UNCOMPRESSED, false, true);
    for (int i = 0; i < 9; ++i) {
        const Slot slot = packer.Allocate(4);
        ASSERT_NE(slot, Slot{}) << i;
        EXPECT_LT(slot.m_column, 3);
        EXPECT_LT(slot.m_row, 3);
        packer.Mark(false, i, 4, slot);
    }
    EXPECT_EQ(packer.Allocate(4), Slot{});
    EXPECT_EQ(packer.GetCell(3, 3).m_textureId, -1);
}

} // namespace
