// Managed atlases on the headless driver: the atlas and settings textures,
// the default slots read back in their four kinds, the default settings
// records, a placed material's texels at its slot and its record in its
// settings slot, refused texel data, and the atlas manager with its
// references. Any GL error fails the test.

#include "libs/graphics/kestrel7/materials/textureatlas/AtlasWarnings.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using graphicutils::TextureAtlasDesc;
using graphicutils::TextureAtlasUsage;
using Entry = TextureAtlasMaterialEntry;

using Texel = std::array<uint8_t, 4>;

std::vector<std::string>& GPUWarnings()
{
    static std::vector<std::string> s_warnings;
    return s_warnings;
}

// Records by material id and texel data by texture id, all in memory.
class FakeAtlasOwner final : public TextureAtlasOwner {
public:
    FakeAtlasOwner()
    {
        // Cell size 16, 32 cells per side (512 texels), border 1.
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
    }
    const TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        const auto it = m_records.find(materialId);
        return it == m_records.end() ? m_invalid : it->second;
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t textureId, uint32_t) override
    {
        const auto it = m_textures.find(textureId);
        return it == m_textures.end() ? vmk::shared_ptr<TextureData>() : it->second;
    }

    // A one-level RGBA texture of `side` x `height` texels of one colour.
    void AddTexture(int32_t textureId, uint32_t side, uint32_t height, Texel colour)
    {
        auto data = vmk::make_shared<TextureData>();
        data->width = side;
        data->height = height;
        data->dataMipLevels = 1;
        data->rgbData.Resize(uint64_t(side) * height * colour.size(), 0);
        for (uint64_t i = 0; i < data->rgbData.size(); i += colour.size()) {
            std::copy(colour.begin(), colour.end(), data->rgbData.begin() + i);
        }
        data->byteLength = uint32_t(data->rgbData.size());
        m_textures[textureId] = data;
    }

    TextureAtlasDesc m_desc;
    std::map<int32_t, MaterialSettings> m_records;
    std::map<int32_t, vmk::shared_ptr<TextureData>> m_textures;
    MaterialSettings m_invalid;
};

class AtlasGPUTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
        GPUWarnings().clear();
        m_previousSink = g_atlasWarnings.SetSink([](const char* message) { GPUWarnings().emplace_back(message); });
    }
    void TearDown() override
    {
        g_atlasWarnings.SetSink(m_previousSink);
        m_fixture.Context().Unlock();
    }

    // Texels of a texture through a framebuffer over it.
    static std::vector<Texel> ReadTexels(render::Texture2D& texture, int32_t x, int32_t y, uint32_t width,
                                         uint32_t height)
    {
        RenderContext& context = *RenderDevice::Instance().GetRenderThreadRenderContext();
        RenderTargets targets;
        RenderTargets::TextureList colour;
        colour.push_back(&texture);
        EXPECT_TRUE(targets.CreateFromTextures(colour, nullptr, 0, 0, RenderTargets::NO_DISCARD));
        context.SetRenderTargets(&targets);
        std::vector<Texel> texels(size_t(width) * height);
        context.ReadPixels(x, y, width, height, texels.front().data());
        context.SetRenderTargets(nullptr);
        targets.Destroy();
        return texels;
    }
    static Texel ReadTexel(render::Texture2D& texture, int32_t x, int32_t y)
    {
        return ReadTexels(texture, x, y, 1, 1).front();
    }
    // The 3 x 4 block of a settings slot as the record's 48 bytes.
    static std::array<uint8_t, 48> ReadSettingsBlock(TextureAtlas& atlas, int32_t slot)
    {
        const std::vector<Texel> texels =
            ReadTexels(*atlas.GetSettingsTexture(), TextureAtlasMaterialSettings::GetSlotTexelX(slot),
                       TextureAtlasMaterialSettings::GetSlotTexelY(slot), 3, 4);
        std::array<uint8_t, 48> bytes{};
        for (size_t i = 0; i < texels.size(); ++i) {
            for (size_t c = 0; c < 4; ++c) {
                bytes[i * 4 + c] = texels[i][c];
            }
        }
        return bytes;
    }

    RenderFixture m_fixture;
    FakeAtlasOwner m_owner;
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(AtlasGPUTest, TheDefaultSlotsHoldTheirFourKinds)
{
    TextureAtlas atlas(m_owner, 0, TextureAtlasUsage::USAGE_UNCOMPRESSED);
    ASSERT_NE(atlas.GetAtlasTexture(), nullptr);
    ASSERT_NE(atlas.GetSettingsTexture(), nullptr);
    EXPECT_EQ(atlas.GetAtlasTexture()->GetDesc().m_Width, 512u);
    EXPECT_EQ(atlas.GetSettingsTexture()->GetDesc().m_Width, 128u);
    EXPECT_EQ(atlas.GetUsageFlags() & 0x3fu, 0x20u);
    EXPECT_TRUE(atlas.IsDirty());

    // Slots of 6 cells (96 texels) side by side in the top row: textures
    // -1, -2, -3, -4 filled with kinds 0, 2, 3, 1; borders included.
    const Texel expected[4] = {{255, 255, 255, 255}, {0, 128, 255, 128}, {0, 255, 0, 0}, {255, 255, 255, 0}};
    const std::vector<Texel> row = ReadTexels(*atlas.GetAtlasTexture(), 0, 0, 512, 96);
    auto at = [&row](int32_t x, int32_t y) { return row[size_t(y) * 512 + size_t(x)]; };
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(at(k * 96, 0), expected[k]) << k;
        EXPECT_EQ(at(k * 96 + 48, 48), expected[k]) << k;
        EXPECT_EQ(at(k * 96 + 95, 95), expected[k]) << k;
    }
    // Beyond the defaults the atlas is untouched.
    EXPECT_EQ(at(4 * 96, 0), (Texel{0, 0, 0, 0}));
}

TEST_F(AtlasGPUTest, TheDefaultMaterialsHaveTheirRecordsInSlotsZeroToThree)
{
    TextureAtlas atlas(m_owner, 0, TextureAtlasUsage::USAGE_UNCOMPRESSED);
    for (int32_t k = 0; k < 4; ++k) {
        MaterialSettings record;
        record.m_valid = true;
        record.m_ks7 = k >= 2;
        record.m_paramB = 1.0f;
        record.m_paramE = 1.0f;
        record.m_paramF = 1.0f;
        record.m_wrapModeU = 0;
        record.m_wrapModeV = 0;
        TextureAtlasMaterialSettings settings(record);
        // Material -1/-3 use textures -1, -2, -3; -2/-4 texture -4 first.
        const int32_t first = (k % 2 == 0) ? 1 : 19;
        settings.SetTextureSlots({first, 7, 13}, {1, 1, 1}, {4, 4, 4});
        EXPECT_EQ(ReadSettingsBlock(atlas, k), settings.GetSlotData()) << k;
    }
}

TEST_F(AtlasGPUTest, APlacedMaterialHasItsTexelsAtItsSlotAndItsRecordInItsSettingsSlot)
{
    MaterialSettings record;
    record.m_valid = true;
    record.m_ks7 = true;
    record.m_materialId = 7;
    record.m_ks7TextureIds[0] = 500;
    record.m_ks7TextureSizes[0] = 64;
    record.m_paramG = 2.0f;
    record.m_colour = 0x102030;
    m_owner.m_records[7] = record;
    // 64 texels = 4 cells; with the border the file holds 6 x 16 = 96.
    m_owner.AddTexture(500, 96, 96, {10, 20, 30, 40});

    TextureAtlas atlas(m_owner, 0, TextureAtlasUsage::USAGE_UNCOMPRESSED);
    const Entry entry = Entry::Make(record, 1);
    ASSERT_TRUE(atlas.AddMaterialsAndUpload({entry}));
    const TextureAtlas::TextureSlot& slot = atlas.GetTextureMap().at(500);
    // First free slot of the grid: right of the four defaults.
    EXPECT_EQ(slot.m_column, 24);
    EXPECT_EQ(slot.m_row, 0);
    EXPECT_TRUE(atlas.GetPendingUploads().empty());
    EXPECT_EQ(ReadTexel(*atlas.GetAtlasTexture(), 24 * 16, 0), (Texel{10, 20, 30, 40}));
    EXPECT_EQ(ReadTexel(*atlas.GetAtlasTexture(), 24 * 16 + 95, 95), (Texel{10, 20, 30, 40}));
    EXPECT_EQ(ReadTexel(*atlas.GetAtlasTexture(), 24 * 16 + 96, 0), (Texel{0, 0, 0, 0}));

    uint16_t slotValue = 0;
    ASSERT_TRUE(atlas.GetMaterialSlot(7, slotValue));
    EXPECT_EQ(slotValue, 4);
    TextureAtlasMaterialSettings settings(record);
    settings.SetTextureSlots({25, 7, 13}, {1, 1, 1}, {4, 4, 4});
    EXPECT_EQ(ReadSettingsBlock(atlas, 4), settings.GetSlotData());
    EXPECT_TRUE(GPUWarnings().empty());
}

TEST_F(AtlasGPUTest, TexelDataThatDoesNotMatchItsSlotIsRefused)
{
    struct Case {
        uint32_t width;
        uint32_t height;
        const char* why;
    };
    const Case cases[] = {
        {96, 48, "not square"},
        {128, 128, "larger than the slot"},
        {64, 64, "without its border"},
    };
    for (const Case& c : cases) {
        GPUWarnings().clear();
        MaterialSettings record;
        record.m_valid = true;
        record.m_ks7 = true;
        record.m_materialId = 3;
        record.m_ks7TextureIds[0] = 600;
        record.m_ks7TextureSizes[0] = 64;
        m_owner.m_records[3] = record;
        m_owner.AddTexture(600, c.width, c.height, {1, 2, 3, 4});
        TextureAtlas atlas(m_owner, 0, TextureAtlasUsage::USAGE_UNCOMPRESSED);
        ASSERT_TRUE(atlas.AddMaterialsAndUpload({Entry::Make(record, 1)})) << c.why;
        EXPECT_EQ(GPUWarnings().size(), 1u) << c.why;
        EXPECT_EQ(ReadTexel(*atlas.GetAtlasTexture(), 24 * 16, 0), (Texel{0, 0, 0, 0})) << c.why;
    }
    // Too few bytes for the slot.
    GPUWarnings().clear();
    m_owner.AddTexture(600, 96, 96, {1, 2, 3, 4});
    m_owner.m_textures[600]->rgbData.Resize(100, vmk::Array<uint8_t>::KEEP_ELEMENTS | vmk::Array<uint8_t>::ALLOW_REALLOCATION);
    m_owner.m_textures[600]->byteLength = 100;
    TextureAtlas atlas(m_owner, 0, TextureAtlasUsage::USAGE_UNCOMPRESSED);
    ASSERT_TRUE(atlas.AddMaterialsAndUpload({Entry::Make(m_owner.m_records[3], 1)}));
    EXPECT_EQ(GPUWarnings().size(), 1u);
}

TEST_F(AtlasGPUTest, ATextureNotLoadedYetWaitsForTheUploadPass)
{
    MaterialSettings record;
    record.m_valid = true;
    record.m_ks7 = false;
    record.m_materialId = 9;
    record.m_hasTexture0 = true;
    record.m_texture0Id = 700;
    record.m_textureSize = 32;
    m_owner.m_records[9] = record;
    TextureAtlas atlas(m_owner, 0, TextureAtlasUsage::USAGE_UNCOMPRESSED);
    const Entry entry = Entry::Make(record, 0);
    EXPECT_EQ(entry.m_textureSizes, (std::array<int32_t, 3>{32, 0, 0}));
    ASSERT_TRUE(atlas.AddMaterialsAndUpload({entry}));
    EXPECT_EQ(atlas.GetPendingUploads().count(700), 1u);
    EXPECT_FALSE(atlas.AreMaterialsReady({entry}));
    // The record waits too: its settings slot stays empty.
    EXPECT_EQ(ReadSettingsBlock(atlas, 4), (std::array<uint8_t, 48>{}));
}

} // namespace

namespace {

// Records 1..n, each KS7 with one texture of `size` texels (id 100 + id).
void AddSingleTextureRecords(FakeAtlasOwner& owner, int32_t count, int32_t size)
{
    for (int32_t id = 1; id <= count; ++id) {
        MaterialSettings record;
        record.m_valid = true;
        record.m_ks7 = true;
        record.m_materialId = id;
        record.m_ks7TextureIds[0] = 100 + id;
        record.m_ks7TextureSizes[0] = size;
        owner.m_records[id] = record;
    }
}

TextureAtlas::EntryList EntriesOf(const FakeAtlasOwner& owner, std::initializer_list<int32_t> ids)
{
    TextureAtlas::EntryList entries;
    for (const int32_t id : ids) {
        entries.push_back(TextureAtlasManager::MakeMaterialEntry(owner.m_records.at(id), 1));
    }
    TextureAtlasManager::SortMaterialEntries(entries);
    return entries;
}

TEST_F(AtlasGPUTest, ReferencesShareAnAtlasAndReleaseTheirMaterials)
{
    AddSingleTextureRecords(m_owner, 3, 64);
    TextureAtlasManager manager(m_owner);
    EXPECT_FALSE(manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, {}));

    const TextureAtlas::EntryList entries = EntriesOf(m_owner, {1, 2});
    auto first = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, entries);
    auto second = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, entries);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->GetAtlas(), second->GetAtlas());
    EXPECT_EQ(first->GetAtlasId(), 0);
    TextureAtlas* pAtlas = first->GetAtlas();
    EXPECT_EQ(pAtlas->GetMaterialMap().at(1).m_refCount, 2);
    EXPECT_EQ(pAtlas->GetTextureMap().at(101).m_refCount, 2);

    // Another usage gets an atlas of its own.
    auto other = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_COMPRESSED, entries);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetAtlasId(), 1);

    first = nullptr;
    second = nullptr;
    EXPECT_EQ(pAtlas->GetMaterialMap().at(1).m_refCount, 0);
    pAtlas->ProcessReleases();
    EXPECT_EQ(pAtlas->GetMaterialMap().count(1), 0u);
    EXPECT_EQ(pAtlas->GetTextureMap().count(101), 0u);

    // The default list: an atlas holding only the built-in material -1.
    auto defaults = manager.GetDefaultAtlasReference(TextureAtlasUsage::USAGE_UNCOMPRESSED);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->GetAtlasId(), 0);
    EXPECT_EQ(defaults->GetEntries().size(), 1u);
}

TEST_F(AtlasGPUTest, PresentButUnreferencedMaterialsAreAddedAgainNotReused)
{
    AddSingleTextureRecords(m_owner, 2, 64);
    TextureAtlasManager manager(m_owner);
    const TextureAtlas::EntryList entries = EntriesOf(m_owner, {1});
    auto atlas = manager.FindOrCreateAtlas(TextureAtlasUsage::USAGE_UNCOMPRESSED, entries);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->GetMaterialMap().at(1).m_refCount, 0);
    // Step 2 skips it (count 0); step 3 places it again without change.
    EXPECT_EQ(manager.FindOrCreateAtlas(TextureAtlasUsage::USAGE_UNCOMPRESSED, entries), atlas);
    EXPECT_EQ(manager.GetAtlases().size(), 1u);
    EXPECT_EQ(atlas->GetUsedSettingsSlots(), 5);
}

TEST_F(AtlasGPUTest, AListNoAtlasTakesGetsNoReference)
{
    // 1024 texels: more cells than the grid has.
    AddSingleTextureRecords(m_owner, 1, 1024);
    TextureAtlasManager manager(m_owner);
    EXPECT_FALSE(manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, EntriesOf(m_owner, {1})));
    EXPECT_EQ(GPUWarnings().size(), 1u);
    EXPECT_TRUE(manager.GetAtlases().empty());

    // A list too big for one atlas overflows into a second.
    AddSingleTextureRecords(m_owner, 2, 256);
    auto a = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, EntriesOf(m_owner, {1}));
    auto b = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, EntriesOf(m_owner, {2}));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->GetAtlasId(), 0);
    EXPECT_EQ(b->GetAtlasId(), 1);
}

TEST_F(AtlasGPUTest, MergingTakesEntriesIntoAnEmptyReferenceOrOneOfTheSameAtlas)
{
    AddSingleTextureRecords(m_owner, 4, 64);
    TextureAtlasManager manager(m_owner);
    auto ab = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, EntriesOf(m_owner, {1, 2}));
    auto bc = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, EntriesOf(m_owner, {2, 3}));
    ASSERT_TRUE(ab);
    ASSERT_TRUE(bc);
    TextureAtlas& atlas = *ab->GetAtlas();

    TextureAtlasReference empty(vmk::shared_ptr<TextureAtlas>(), {});
    EXPECT_EQ(empty.GetAtlasId(), -1);
    empty.Merge(*ab);
    EXPECT_EQ(empty.GetAtlasId(), 0);
    EXPECT_EQ(empty.GetEntries().size(), 2u);
    EXPECT_EQ(atlas.GetMaterialMap().at(1).m_refCount, 2);

    ab->Merge(*bc);
    ASSERT_EQ(ab->GetEntries().size(), 3u);
    EXPECT_EQ(ab->GetEntries()[2].m_materialId, 3);
    EXPECT_EQ(atlas.GetMaterialMap().at(2).m_refCount, 3);
    EXPECT_EQ(atlas.GetMaterialMap().at(3).m_refCount, 2);

    // A reference of another atlas (another usage) changes nothing.
    auto elsewhere = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_COMPRESSED, EntriesOf(m_owner, {4}));
    ASSERT_TRUE(elsewhere);
    ab->Merge(*elsewhere);
    EXPECT_EQ(ab->GetEntries().size(), 3u);
    // Merging a reference into itself adds nothing.
    ab->Merge(*ab);
    EXPECT_EQ(ab->GetEntries().size(), 3u);
    EXPECT_EQ(atlas.GetMaterialMap().at(1).m_refCount, 2);
}

TEST_F(AtlasGPUTest, RefreshingFollowsAChangedRecordAndDropsMaterialsThatLostTheirRecord)
{
    AddSingleTextureRecords(m_owner, 2, 64);
    TextureAtlasManager manager(m_owner);
    auto reference = manager.GetAtlasReferenceForIds(TextureAtlasUsage::USAGE_UNCOMPRESSED, EntriesOf(m_owner, {1, 2}));
    ASSERT_TRUE(reference);
    TextureAtlas& atlas = *reference->GetAtlas();

    // Material 1 now names texture 300; material 2 loses its record.
    m_owner.m_records[1].m_ks7TextureIds[0] = 300;
    m_owner.m_records.erase(2);
    atlas.RefreshMaterials();
    EXPECT_EQ(atlas.GetMaterialMap().at(1).m_textureIds[0], 300);
    EXPECT_EQ(atlas.GetTextureMap().at(300).m_refCount, 1);
    EXPECT_EQ(atlas.GetPendingUploads().count(300), 1u);
    EXPECT_EQ(atlas.GetTextureMap().count(101), 0u);
    EXPECT_EQ(atlas.GetMaterialMap().count(2), 0u);
    EXPECT_EQ(atlas.GetTextureMap().count(102), 0u);
    EXPECT_EQ(atlas.GetUsedSettingsSlots(), 5);
}

} // namespace
