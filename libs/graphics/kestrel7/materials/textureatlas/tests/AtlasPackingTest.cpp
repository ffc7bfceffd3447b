// Placement of material lists into atlases without a device: the built-in
// defaults, the quick fit estimate, sharing, rollback against the test
// atlas's reset, the settings-slot limit, refused sizes, reference counts
// and releases, readiness, and the per-thread test atlases.

#include "libs/graphics/kestrel7/materials/textureatlas/AtlasWarnings.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using graphicutils::TextureAtlasDesc;
using graphicutils::TextureAtlasUsage;
using Entry = TextureAtlasMaterialEntry;
using EntryList = TextureAtlas::EntryList;

// Cell size 16, 64 cells per side, border 1 (2 when compressed).
TextureAtlasDesc PackingDesc()
{
    TextureAtlasDesc desc;
    desc.m_values = {16, 64, 1, 2, 5, 4, 0, 0, 0};
    return desc;
}

Entry MakeEntry(int32_t materialId, std::array<int32_t, 3> ids, std::array<int32_t, 3> sizes)
{
    Entry entry;
    entry.m_materialId = materialId;
    entry.m_textureIds = ids;
    entry.m_textureSizes = sizes;
    return entry;
}

std::vector<std::string>& Warnings()
{
    static std::vector<std::string> s_warnings;
    return s_warnings;
}

class AtlasPackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Warnings().clear();
        m_previousSink = g_atlasWarnings.SetSink([](const char* message) { Warnings().emplace_back(message); });
    }
    void TearDown() override { g_atlasWarnings.SetSink(m_previousSink); }

    // The defaults as every atlas holds them.
    static void ExpectDefaults(const TextureAtlas& atlas)
    {
        const int32_t d = 4 + 2 * atlas.GetSlotPacker().GetBorder();
        for (int32_t k = 0; k < 4; ++k) {
            const auto texture = atlas.GetTextureMap().find(-1 - k);
            ASSERT_NE(texture, atlas.GetTextureMap().end()) << k;
            EXPECT_EQ(texture->second.m_column, k * d);
            EXPECT_EQ(texture->second.m_row, 0);
            EXPECT_EQ(texture->second.m_size, 64);
            EXPECT_EQ(texture->second.m_refCount, -1);
            EXPECT_EQ(atlas.GetSlotPacker().GetCell(k * d + d - 1, d - 1).m_textureId, TextureAtlas::PackerCellId(-1 - k));
            uint16_t slot = 99;
            EXPECT_TRUE(atlas.GetMaterialSlot(-1 - k, slot));
            EXPECT_EQ(slot, k);
        }
        EXPECT_EQ(atlas.GetUsedSettingsSlots(), 4);
        EXPECT_EQ(atlas.GetMaterialMap().at(-2).m_textureIds, (std::array<int32_t, 3>{-4, -2, -3}));
        EXPECT_EQ(atlas.GetMaterialMap().at(-3).m_textureIds, (std::array<int32_t, 3>{-1, -2, -3}));
    }

    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(AtlasPackingTest, ANewAtlasHoldsTheBuiltInTexturesAndMaterials)
{
    TextureAtlas atlas(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    EXPECT_EQ(atlas.GetId(), -1);
    EXPECT_EQ(atlas.GetUsageFlags(), 0x20u);
    EXPECT_EQ(atlas.GetAtlasTexture(), nullptr);
    ExpectDefaults(atlas);
    // The default materials' slots: interior of texture -4 for material -2.
    std::array<int32_t, 3> columns{};
    std::array<int32_t, 3> rows{};
    std::array<int32_t, 3> sizes{};
    atlas.GetSlotPositions(-2, 1, columns, rows, sizes);
    EXPECT_EQ(columns, (std::array<int32_t, 3>{19, 7, 13}));
    EXPECT_EQ(rows, (std::array<int32_t, 3>{1, 1, 1}));
    EXPECT_EQ(sizes, (std::array<int32_t, 3>{4, 4, 4}));
    uint16_t slot = 7;
    EXPECT_FALSE(atlas.GetMaterialSlot(5, slot));
    EXPECT_EQ(slot, 0);
}

TEST_F(AtlasPackingTest, CanFitEstimatesFromTheLargestSlot)
{
    TextureAtlas atlas(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    // t = 6, B = 288, U = 1024, k = 3: 6 < 9.
    EXPECT_TRUE(atlas.CanFit({MakeEntry(1, {10, 11, 12}, {256, 256, 256})}));
    // Two such entries: t = 9, not below 9.
    EXPECT_FALSE(atlas.CanFit({MakeEntry(1, {10, 11, 12}, {256, 256, 256}), MakeEntry(2, {13, 14, 15}, {256, 256, 256})}));
    EXPECT_TRUE(atlas.CanFit({}));
    EXPECT_FALSE(atlas.CanFit(EntryList(1344, MakeEntry(1, {-1, -1, -1}, {0, 0, 0}))));
    // The estimate leaves the atlas as it was.
    ExpectDefaults(atlas);
}

TEST_F(AtlasPackingTest, SharedTexturesTakeOneSlotAndCountEveryReference)
{
    TextureAtlas atlas(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    const EntryList entries{MakeEntry(1, {100, 101, -1}, {128, 64, 0}), MakeEntry(2, {100, -1, -1}, {128, 0, 0})};
    vmk::vector<TextureAtlas::PlacementResult> results;
    ASSERT_TRUE(atlas.AddMaterials(&results, entries));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0][0], results[1][0]);
    EXPECT_EQ(results[0][0].m_size, 128);
    // First fit: right of the four default slots (6 cells each).
    EXPECT_EQ(results[0][0].m_column, 24);
    EXPECT_EQ(results[0][0].m_row, 0);
    EXPECT_EQ(results[1][1], TextureAtlas::PlacementSlot{});
    EXPECT_EQ(atlas.GetTextureMap().size(), 6u);
    EXPECT_EQ(atlas.GetUsedSettingsSlots(), 6);
    EXPECT_EQ(atlas.GetMaterialMap().at(1).m_settingsSlot, 4);
    EXPECT_EQ(atlas.GetMaterialMap().at(2).m_settingsSlot, 5);

    // The same list again: nothing changes, the same positions come back.
    vmk::vector<TextureAtlas::PlacementResult> again;
    ASSERT_TRUE(atlas.AddMaterials(&again, entries));
    EXPECT_EQ(again, results);
    EXPECT_EQ(atlas.GetTextureMap().size(), 6u);
    EXPECT_EQ(atlas.GetUsedSettingsSlots(), 6);

    for (const Entry& entry : entries) {
        atlas.AddRefMaterial(entry);
    }
    EXPECT_EQ(atlas.GetTextureMap().at(100).m_refCount, 2);
    EXPECT_EQ(atlas.GetTextureMap().at(101).m_refCount, 1);
    EXPECT_EQ(atlas.GetTextureMap().at(-1).m_refCount, -1);
}

TEST_F(AtlasPackingTest, AFailedPlacementRollsBackWithResultsAndResetsWithout)
{
    const EntryList fits{MakeEntry(1, {100, -1, -1}, {256, 0, 0}), MakeEntry(2, {101, -1, -1}, {256, 0, 0})};
    EntryList overflowing = fits;
    // 1024 texels need 66 cells with their border: no room in 64.
    overflowing.push_back(MakeEntry(3, {102, -1, -1}, {1024, 0, 0}));

    // Written materials lose their new flag; only this call's are rolled
    // back. (Without an owner the texture waits for the upload pass.)
    TextureAtlas managed(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    ASSERT_TRUE(managed.AddMaterialsAndUpload({MakeEntry(9, {109, -1, -1}, {64, 0, 0})}));
    EXPECT_EQ(managed.GetPendingUploads().count(109), 1u);
    vmk::vector<TextureAtlas::PlacementResult> results;
    EXPECT_FALSE(managed.AddMaterials(&results, overflowing));
    // Rolled back to material 9 and the defaults; the freed cells are free.
    EXPECT_EQ(managed.GetMaterialMap().size(), 5u);
    EXPECT_EQ(managed.GetTextureMap().size(), 5u);
    EXPECT_EQ(managed.GetUsedSettingsSlots(), 5);
    ASSERT_TRUE(managed.AddMaterials(&results, fits));
    EXPECT_EQ(managed.GetMaterialMap().at(1).m_settingsSlot, 5);

    TextureAtlas test(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    ASSERT_TRUE(test.AddMaterials(nullptr, {MakeEntry(9, {109, -1, -1}, {64, 0, 0})}));
    EXPECT_FALSE(test.AddMaterials(nullptr, overflowing));
    // Emptied, but the defaults are back: texture -1 is still there.
    EXPECT_EQ(test.GetMaterialMap().size(), 4u);
    EXPECT_EQ(test.GetTextureMap().size(), 4u);
    ExpectDefaults(test);
    for (int32_t row = 6; row < 64; ++row) {
        for (int32_t column = 0; column < 64; ++column) {
            ASSERT_EQ(test.GetSlotPacker().GetCell(column, row).m_textureId, -1) << column << "," << row;
        }
    }
    EXPECT_TRUE(test.AddMaterials(nullptr, fits));
}

TEST_F(AtlasPackingTest, The1341stMaterialFindsNoSettingsSlot)
{
    TextureAtlas atlas(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    EntryList entries;
    for (int32_t id = 0; id < 1340; ++id) {
        entries.push_back(MakeEntry(id, {-1, -1, -1}, {0, 0, 0}));
    }
    ASSERT_TRUE(atlas.AddMaterialsAndUpload(entries));
    EXPECT_EQ(atlas.GetUsedSettingsSlots(), 1344);
    vmk::vector<TextureAtlas::PlacementResult> results;
    uint16_t slot = 0;
    ASSERT_TRUE(atlas.GetMaterialSlot(1339, slot));
    EXPECT_EQ(slot, 41 + 256 * 31);
    EXPECT_FALSE(atlas.AddMaterials(&results, {MakeEntry(1340, {-1, -1, -1}, {0, 0, 0})}));
    EXPECT_EQ(atlas.GetUsedSettingsSlots(), 1344);
    EXPECT_EQ(atlas.GetMaterialMap().count(1340), 0u);
}

TEST_F(AtlasPackingTest, SizesOutsideTheGridAreRefusedWithAWarning)
{
    struct Case {
        int32_t size;
        const char* why;
    };
    const Case cases[] = {
        {4096, "256 cells"},
        {8, "below one cell"},
        {-16, "negative"},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        TextureAtlas atlas(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
        vmk::vector<TextureAtlas::PlacementResult> results;
        EXPECT_FALSE(atlas.AddMaterials(&results, {MakeEntry(1, {100, -1, -1}, {c.size, 0, 0})})) << c.why;
        EXPECT_EQ(Warnings().size(), 1u) << c.why;
        EXPECT_EQ(atlas.GetMaterialMap().count(1), 0u) << c.why;
        ExpectDefaults(atlas);
    }
}

TEST_F(AtlasPackingTest, ReleasesRemoveOnlyWhatNoReferenceHolds)
{
    TextureAtlas atlas(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    const Entry a = MakeEntry(1, {100, -1, -1}, {256, 0, 0});
    const Entry b = MakeEntry(2, {101, -1, -1}, {256, 0, 0});
    vmk::vector<TextureAtlas::PlacementResult> results;
    ASSERT_TRUE(atlas.AddMaterials(&results, {a, b}));
    const TextureAtlas::PlacementSlot slotA = results[0][0];
    atlas.AddRefMaterial(a);
    atlas.AddRefMaterial(b);

    // Releasing a material with count 0 (a default, an unknown id) does
    // nothing.
    atlas.ReleaseMaterial(-1);
    atlas.ReleaseMaterial(77);

    atlas.ReleaseMaterial(1);
    atlas.ReleaseMaterial(2);
    atlas.ReleaseMaterial(2);
    // b is referenced again before the releases run: it stays.
    atlas.AddRefMaterial(b);
    atlas.ProcessReleases();
    EXPECT_EQ(atlas.GetMaterialMap().count(1), 0u);
    EXPECT_EQ(atlas.GetTextureMap().count(100), 0u);
    EXPECT_EQ(atlas.GetMaterialMap().at(2).m_refCount, 1);
    EXPECT_EQ(atlas.GetTextureMap().at(101).m_refCount, 1);
    EXPECT_EQ(atlas.GetUsedSettingsSlots(), 5);

    // The freed cells and settings slot are handed out again.
    ASSERT_TRUE(atlas.AddMaterials(&results, {MakeEntry(3, {102, -1, -1}, {256, 0, 0})}));
    EXPECT_EQ(results[0][0], slotA);
    EXPECT_EQ(atlas.GetMaterialMap().at(3).m_settingsSlot, 4);
}

TEST_F(AtlasPackingTest, ATextureIsReadyOnlyNineFrameEndsAfterItsUpload)
{
    TextureAtlas atlas(PackingDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    const Entry entry = MakeEntry(1, {100, -1, -1}, {64, 0, 0});
    EXPECT_TRUE(atlas.AreMaterialsReady({}));
    EXPECT_TRUE(atlas.AreMaterialsReady({Entry::Default()}));
    EXPECT_FALSE(atlas.AreMaterialsReady({entry}));
    ASSERT_TRUE(atlas.AddMaterials(nullptr, {entry}));
    EXPECT_TRUE(atlas.AreMaterialsReady({entry}));
    atlas.MarkUploaded(100);
    for (int32_t frame = 1; frame < TextureAtlas::RECENT_UPLOAD_FRAMES; ++frame) {
        atlas.OnEndFrame();
        EXPECT_FALSE(atlas.AreMaterialsReady({entry})) << frame;
    }
    atlas.OnEndFrame();
    EXPECT_TRUE(atlas.AreMaterialsReady({entry}));
}

TEST_F(AtlasPackingTest, TestAtlasesArePerThreadUsageAndCompressedFlag)
{
    const TextureAtlasDesc desc = PackingDesc();
    TextureAtlas& plain = TextureAtlas::GetThreadTestAtlas(desc, TextureAtlasUsage::USAGE_COMPRESSED, false);
    TextureAtlas& compressed = TextureAtlas::GetThreadTestAtlas(desc, TextureAtlasUsage::USAGE_COMPRESSED, true);
    EXPECT_EQ(&plain, &TextureAtlas::GetThreadTestAtlas(desc, TextureAtlasUsage::USAGE_COMPRESSED, false));
    EXPECT_NE(&plain, &compressed);
    EXPECT_NE(&plain, &TextureAtlas::GetThreadTestAtlas(desc, TextureAtlasUsage::USAGE_UNCOMPRESSED, false));
    EXPECT_EQ(plain.GetSlotPacker().GetBorder(), 1);
    EXPECT_EQ(compressed.GetSlotPacker().GetBorder(), 2);
    EXPECT_EQ(plain.GetUsageFlags(), 0x20u);
    EXPECT_EQ(compressed.GetUsageFlags() & 0x06u, compressed.GetUsageFlags() & 0x3fu);

    TextureAtlas* pOther = nullptr;
    bool otherFits = false;
    std::thread worker([&] {
        pOther = &TextureAtlas::GetThreadTestAtlas(desc, TextureAtlasUsage::USAGE_COMPRESSED, false);
        otherFits = pOther->AddMaterials(nullptr, {MakeEntry(1, {100, -1, -1}, {256, 0, 0})});
    });
    worker.join();
    EXPECT_NE(pOther, &plain);
    EXPECT_TRUE(otherFits);
    EXPECT_EQ(plain.GetMaterialMap().count(1), 0u);
}

TEST_F(AtlasPackingTest, EntriesSortByTheSumOfTheirSquaredSizes)
{
    EntryList entries{MakeEntry(1, {10, 11, 12}, {128, 128, 128}), MakeEntry(2, {13, -1, -1}, {16, 0, 0}),
                      MakeEntry(3, {14, -1, -1}, {256, 0, 0})};
    TextureAtlasManager::SortMaterialEntries(entries);
    // 65536 before 49152 before 256.
    EXPECT_EQ(entries[0].m_materialId, 3);
    EXPECT_EQ(entries[1].m_materialId, 1);
    EXPECT_EQ(entries[2].m_materialId, 2);
}

TEST_F(AtlasPackingTest, EntriesOfRecordsFollowTheirKind)
{
    MaterialSettings ks5;
    ks5.m_valid = true;
    ks5.m_materialId = 5;
    ks5.m_textureSize = 64;
    ks5.m_texture0Id = 50;
    ks5.m_texture1Id = 51;
    struct Case {
        bool has0;
        bool has1A;
        bool has1B;
        std::array<int32_t, 3> ids;
        std::array<int32_t, 3> sizes;
    };
    const Case cases[] = {
        {true, true, false, {50, 51, -1}, {64, 64, 0}},
        {true, false, false, {50, -1, -1}, {64, 0, 0}},
        {false, false, true, {-1, 51, -1}, {0, 64, 0}},
        {false, false, false, {-1, -1, -1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ks5.m_hasTexture0 = c.has0;
        ks5.m_hasTexture1A = c.has1A;
        ks5.m_hasTexture1B = c.has1B;
        const Entry entry = TextureAtlasManager::MakeMaterialEntry(ks5, 2);
        EXPECT_EQ(entry.m_materialId, 5);
        EXPECT_EQ(entry.m_uploadMode, 2);
        EXPECT_EQ(entry.m_textureIds, c.ids);
        EXPECT_EQ(entry.m_textureSizes, c.sizes);
    }
    MaterialSettings ks7;
    ks7.m_valid = true;
    ks7.m_ks7 = true;
    ks7.m_materialId = 6;
    ks7.m_ks7TextureIds[0] = 60;
    ks7.m_ks7TextureIds[2] = 62;
    ks7.m_ks7TextureSizes[0] = 32;
    ks7.m_ks7TextureSizes[2] = 128;
    const Entry entry = TextureAtlasManager::MakeMaterialEntry(ks7, 0);
    EXPECT_EQ(entry.m_textureIds, (std::array<int32_t, 3>{60, -1, 62}));
    EXPECT_EQ(entry.m_textureSizes, (std::array<int32_t, 3>{32, 0, 128}));
}

} // namespace
