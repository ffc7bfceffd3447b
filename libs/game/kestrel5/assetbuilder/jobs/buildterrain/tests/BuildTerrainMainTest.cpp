// The terrain build job's main half over content held back by the loader:
// the tile data and floor records fetched, the floor ids scanned, material
// records copied into the request, broken tile data refused, and a whole
// job run from Process through its worker to OnWorkerResult. The level
// atlases are made on Mesa by a real atlas manager.

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/tests/TerrainTestSupport.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/ConfigTypeListWithLoader.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/RecordWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace zun::game;
using namespace zun::game::testing_terrain;
using zun::DataStatus;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::MemoryLoader;
using zun::testcontent::TileDesc;
using zun::testcontent::TileLevelDesc;
using zun::testcontent::UniformTileLevel;

constexpr int32_t CONFIG_ARCHIVE = 2;
// The map-square archive's number in this test.
constexpr int32_t SQUARE_ARCHIVE = 5;

int32_t GroupOf(int32_t x, int32_t z)
{
    return x | (z << 7);
}

class BuildTerrainMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_configArchive.m_archiveId = CONFIG_ARCHIVE;
        m_squareArchive.m_archiveId = SQUARE_ARCHIVE;
        for (int32_t id = 0; id < 3; ++id) {
            zun::testcontent::AddRecord(m_config, configtype::FLOOR_OVERLAY, 0, id, {0});
            zun::testcontent::AddRecord(m_config, configtype::FLOOR_UNDERLAY, 0, id, {0});
        }
        m_records.resize(10);
        for (auto& record : m_records)
            record.m_valid = true;
        m_records[7].m_colourAmount = 30;
        m_records[7].m_brightness = 5;
        m_records[8].m_ks7 = true;
        m_table.m_pRecords = m_records.data();
        m_table.m_count = uint32_t(m_records.size());
    }

    void AddSquare(int32_t x, int32_t z, const std::vector<TileLevelDesc>& levels)
    {
        m_squares.AddFile(GroupOf(x, z), BuildTerrainMain::TILE_DATA_FILE,
                          zun::testcontent::WriteMapSquareTiles(levels));
    }
    void AddRawSquare(int32_t x, int32_t z, zun::testcontent::Bytes bytes)
    {
        m_squares.AddFile(GroupOf(x, z), BuildTerrainMain::TILE_DATA_FILE, std::move(bytes));
    }

    // Opens both archives, loads the floor lists and gives the records the
    // fields the terrain reads; then holds the loader's deliveries back.
    void Open()
    {
        m_loader.AddArchive(CONFIG_ARCHIVE, m_config);
        m_loader.AddArchive(SQUARE_ARCHIVE, m_squares);
        m_loader.SetMasterIndexFromIndexes();
        ASSERT_NE(m_loader.Open(CONFIG_ARCHIVE), nullptr);
        ASSERT_NE(m_loader.Open(SQUARE_ARCHIVE), nullptr);
        m_loader.Update();
        m_loader.Update();
        Register<FloorOverlayType>();
        Register<FloorUnderlayType>();
        m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
        for (int tick = 0; tick < 20 && m_provider.Update() != DataStatus::READY; ++tick)
            m_loader.Update();
        for (int32_t id = 0; id < 3; ++id) {
            for (int tick = 0; tick < 20 && m_provider.Get<FloorOverlayType>(uint32_t(id)) == nullptr; ++tick)
                m_loader.Update();
            for (int tick = 0; tick < 20 && m_provider.Get<FloorUnderlayType>(uint32_t(id)) == nullptr; ++tick)
                m_loader.Update();
            ASSERT_NE(m_provider.Get<FloorOverlayType>(uint32_t(id)), nullptr);
            ASSERT_NE(m_provider.Get<FloorUnderlayType>(uint32_t(id)), nullptr);
        }
        const auto& overlay1 = m_provider.Get<FloorOverlayType>(1);
        overlay1->m_textureId = 8; // a KS7 material
        overlay1->m_colour = 0x4080C0FF;
        const auto& underlay0 = m_provider.Get<FloorUnderlayType>(0);
        underlay0->m_textureId = 7;
        const auto& underlay2 = m_provider.Get<FloorUnderlayType>(2);
        underlay2->m_textureId = 3;
        m_loader.SetImmediate(false);
    }

    template <class T>
    void Register()
    {
        m_provider.SetTypeList(vmk::make_shared<ConfigTypeListWithLoader<T>>(
            zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_resources, &m_configArchive,
            ConfigTypeDescriptor::Get(T::CONFIG_TYPE_NUMBER), &T::Create));
    }

    vmk::shared_ptr<BuildTerrainMain> Job(const vmk::shared_ptr<BuildTerrainMainResultData>& data,
                                          zun::graphics::TextureAtlasManager* pAtlasManager = nullptr)
    {
        return BuildTerrainMain::Create(1, &m_squareArchive, &m_table, data, pAtlasManager);
    }

    // Processes until the job is ready or refused (bounded), delivering the
    // held-back content after each call.
    const DataStatus* ProcessUntilDone(BuildTerrainMain& job, int* pCalls = nullptr)
    {
        const DataStatus* status = DataStatus::NOTLOADED;
        int calls = 0;
        while (calls < 20 && status == DataStatus::NOTLOADED) {
            status = job.Process(&m_resources, &m_provider);
            ++calls;
            m_loader.Update();
            m_provider.Update();
        }
        if (pCalls != nullptr)
            *pCalls = calls;
        return status;
    }

    ArchiveBuilder m_config;
    ArchiveBuilder m_squares;
    MemoryLoader m_loader;
    zun::TidemarkXr4ResourceProvider m_resources{nullptr, &m_loader};
    zun::Xr4Archive m_configArchive;
    zun::Xr4Archive m_squareArchive;
    ConfigProvider m_provider;
    std::vector<zun::graphics::MaterialSettings> m_records;
    zun::graphics::MaterialSettingsTable m_table;
};

TEST_F(BuildTerrainMainTest, GathersTheSquaresFloorTypesAndMaterials)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0x01, 1, 0, 1, 0x0400});
    level0.At(4, 4) = TileDesc{0x11, 2, 0, 3, 0x0400, 2, 1, 0};
    TileLevelDesc level1 = UniformTileLevel(1, TileDesc{0x01, 1, 0, 0, 0, 2, 0, 0});
    AddSquare(12, 50, {level0, level1});
    Open();
    auto data = BuildTerrainMainResultData::Create();
    data->m_squareX = 12;
    data->m_squareZ = 50;
    auto job = Job(data);

    WarningCounter warnings;
    EXPECT_EQ(job->Process(&m_resources, &m_provider), DataStatus::NOTLOADED) << "the tile data is held back";
    int calls = 0;
    ASSERT_EQ(ProcessUntilDone(*job, &calls), DataStatus::READY);
    EXPECT_EQ(job->GetRequest().get(), data.get());

    ASSERT_EQ(data->m_mapSquareData.size(), 1u);
    EXPECT_EQ(job->GetUnderlayIds(0), (std::set<int32_t>{0, 2}));
    EXPECT_EQ(job->GetOverlayIds(0), (std::set<int32_t>{0, 1}));
    EXPECT_EQ(job->GetOverlayIds(1), (std::set<int32_t>{1}));
    EXPECT_EQ(data->m_overlayTypes.size(), 2u) << "overlay 1 is used on two levels but listed once";
    EXPECT_EQ(data->m_underlayTypes.size(), 2u);
    EXPECT_EQ(job->GetTextureIds(0), (std::set<int32_t>{3, 7, 8}));
    EXPECT_EQ(job->GetTextureIds(1), (std::set<int32_t>{8}));
    EXPECT_TRUE(job->GetTextureIds(2).empty());

    // Copies of the material records: the KS7 one is not tinted.
    ASSERT_EQ(data->m_textureMaterials.count(7), 1u);
    EXPECT_TRUE(data->m_textureMaterials[7].tintEnabled);
    EXPECT_EQ(data->m_textureMaterials[7].tintAmount, 30);
    ASSERT_EQ(data->m_textureMaterials.count(8), 1u);
    EXPECT_FALSE(data->m_textureMaterials[8].tintEnabled);
    EXPECT_EQ(warnings.Get(), 1);
    m_records[7].m_colourAmount = 99; // the table may change under the worker
    EXPECT_EQ(data->m_textureMaterials[7].tintAmount, 30);

    ASSERT_NE(data->m_levelMaterialMaps[0], nullptr);
    EXPECT_EQ(data->m_levelMaterialMaps[0]->size(), 3u);
    EXPECT_EQ(data->m_levelMaterialMaps[1]->size(), 1u);
    EXPECT_TRUE(data->m_levelMaterialMaps[3]->empty());

    // Asked again, it republishes the same data.
    EXPECT_EQ(job->Process(&m_resources, &m_provider), DataStatus::READY);
    EXPECT_EQ(job->GetRequest().get(), data.get());

    // The worker builds the square; the result goes back through the job.
    auto worker = job->CreateWorker();
    EXPECT_EQ(worker->GetPriority(), 30);
    worker->m_request = job->GetRequest();
    ASSERT_EQ(worker->Run(), DataStatus::READY);
    auto result = job->OnWorkerResult(worker->m_result);
    const auto* built = static_cast<const BuildTerrainWorkerResultData*>(result.get());
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->m_levels[0], nullptr);
    ASSERT_NE(built->m_levels[1], nullptr);
    EXPECT_EQ(built->m_levels[0]->m_textureAtlas, nullptr) << "no atlas for the level";
    EXPECT_NE(built->m_water, nullptr);
}

TEST_F(BuildTerrainMainTest, AZoneCopySquareFetchesItsSourcesInListOrder)
{
    AddSquare(3, 4, {UniformTileLevel(0, TileDesc{0, 1})});
    AddSquare(5, 6, {UniformTileLevel(0, TileDesc{0, 2}), UniformTileLevel(2, TileDesc{0x01, 0, 0, 0, 0, 2, 0, 0})});
    Open();
    auto data = BuildTerrainMainResultData::Create();
    data->m_squareX = 40;
    data->m_squareZ = 40;
    auto desc = zun::testcontent::IdentityZoneMap(1, 0, true);
    desc.sourceSquares = {{5, 6}, {3, 4}, {5, 6}};
    data->m_zoneCopyMap = ZoneMapOf(desc);
    auto job = Job(data);
    ASSERT_EQ(ProcessUntilDone(*job), DataStatus::READY);
    ASSERT_EQ(data->m_mapSquareData.size(), 3u);
    EXPECT_EQ(*data->m_mapSquareData[0], *data->m_mapSquareData[2]);
    EXPECT_NE(*data->m_mapSquareData[0], *data->m_mapSquareData[1]);
    // With a zone map every texture enters every level's set.
    for (int32_t level = 0; level < 4; ++level)
        EXPECT_EQ(job->GetTextureIds(level), (std::set<int32_t>{8})) << level;

    // An empty source list finishes the fetch at once with no tile data.
    auto empty = BuildTerrainMainResultData::Create();
    desc.sourceSquares.clear();
    empty->m_zoneCopyMap = ZoneMapOf(desc);
    auto emptyJob = Job(empty);
    EXPECT_EQ(emptyJob->Process(&m_resources, &m_provider), DataStatus::READY);
    EXPECT_TRUE(empty->m_mapSquareData.empty());
}

TEST_F(BuildTerrainMainTest, BrokenOrMissingTileDataRefusesTheJob)
{
    zun::testcontent::Bytes cut = zun::testcontent::WriteMapSquareTiles({UniformTileLevel(0, TileDesc{0, 1})});
    cut.resize(cut.size() / 2);
    AddRawSquare(1, 1, cut);
    zun::testcontent::Bytes level5 = zun::testcontent::WriteMapSquareTiles({UniformTileLevel(0, TileDesc{0, 1})});
    level5[0] = 5;
    AddRawSquare(2, 1, level5);
    Open();
    for (int32_t x : {1, 2, 9}) {
        SCOPED_TRACE(x);
        auto data = BuildTerrainMainResultData::Create();
        data->m_squareX = x;
        data->m_squareZ = 1;
        auto job = Job(data);
        WarningCounter warnings;
        EXPECT_EQ(ProcessUntilDone(*job), DataStatus::MISSING);
        EXPECT_EQ(job->Process(&m_resources, &m_provider), DataStatus::MISSING);
        EXPECT_EQ(job->GetRequest(), nullptr);
        EXPECT_EQ(warnings.Get(), x == 9 ? 0 : 1);
    }
    auto none = Job(nullptr);
    EXPECT_EQ(none->Process(&m_resources, &m_provider), DataStatus::MISSING);
}

// The atlas owner of the atlas tests: the fixture's material table, a small
// atlas (16-texel cells, 32 per side) and no texture data (uploads wait).
class TableAtlasOwner final : public zun::graphics::TextureAtlasOwner {
public:
    explicit TableAtlasOwner(const zun::graphics::MaterialSettingsTable& table)
        : m_table(table)
    {
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
    }
    const zun::graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const zun::graphics::MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<zun::graphics::TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

private:
    const zun::graphics::MaterialSettingsTable& m_table;
    zun::graphicutils::TextureAtlasDesc m_desc;
};

// The main half with a real atlas manager: atlases create GL textures, so
// the suite shares one Mesa context.
class BuildTerrainAtlasTest : public BuildTerrainMainTest {
protected:
    static void SetUpTestSuite()
    {
        s_fixture = std::make_unique<zun::render_testing::RenderFixture>();
        if (s_fixture->m_initialised)
            s_fixture->Context().Lock();
    }
    static void TearDownTestSuite()
    {
        if (s_fixture->m_initialised)
            s_fixture->Context().Unlock();
        s_fixture.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised) << "no render device";
        BuildTerrainMainTest::SetUp();
        for (int32_t id = 0; id < int32_t(m_records.size()); ++id)
            m_records[size_t(id)].m_materialId = id;
        m_records[3].m_blendMode = 1;
        // Level 0 uses textures 3, 7 and 8; level 1 only 8.
        TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0x01, 1, 0, 1, 0x0400});
        level0.At(4, 4) = TileDesc{0x11, 2, 0, 3, 0x0400, 2, 1, 0};
        TileLevelDesc level1 = UniformTileLevel(1, TileDesc{0x01, 1, 0, 0, 0, 2, 0, 0});
        AddSquare(3, 4, {level0, level1});
        Open();
        m_data = BuildTerrainMainResultData::Create();
        m_data->m_squareX = 3;
        m_data->m_squareZ = 4;
    }

    // The material's settings slot in `atlas`, checked to be held there.
    static uint16_t SlotIn(const zun::graphics::TextureAtlasReference& atlas, int32_t material)
    {
        uint16_t slot = 0;
        EXPECT_TRUE(atlas.GetAtlas()->GetMaterialSlot(material, slot)) << "material " << material;
        return slot;
    }

    static inline std::unique_ptr<zun::render_testing::RenderFixture> s_fixture;
    vmk::shared_ptr<BuildTerrainMainResultData> m_data;
};

TEST_F(BuildTerrainAtlasTest, EachLevelGetsAnAtlasAndItsMaterialsSlots)
{
    TableAtlasOwner owner(m_table);
    zun::graphics::TextureAtlasManager manager(owner);
    auto job = Job(m_data, &manager);
    ASSERT_EQ(ProcessUntilDone(*job), DataStatus::READY);

    ASSERT_NE(job->m_levelAtlases[0], nullptr);
    ASSERT_NE(job->m_levelAtlases[1], nullptr);
    EXPECT_EQ(job->m_levelAtlases[2], nullptr) << "a level without textures gets no atlas";
    EXPECT_EQ(job->m_levelAtlases[3], nullptr);

    // Every material of a level has its own slot of the level's atlas, past
    // the defaults' slots 0..3; the table keeps the record's other bytes.
    const auto& table0 = *m_data->m_levelMaterialMaps[0];
    ASSERT_EQ(table0.size(), 3u);
    std::set<int32_t> slots;
    for (int32_t texture : {3, 7, 8}) {
        ASSERT_EQ(table0.count(texture), 1u);
        const int32_t slot = table0.at(texture).settingsSlot;
        EXPECT_EQ(slot, SlotIn(*job->m_levelAtlases[0], texture)) << "texture " << texture;
        EXPECT_GE(slot, 4) << "texture " << texture;
        slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), 3u);
    EXPECT_EQ(table0.at(3).flag1, 1);
    EXPECT_EQ(table0.at(7).flag1, 0);
    const auto& table1 = *m_data->m_levelMaterialMaps[1];
    ASSERT_EQ(table1.count(8), 1u);
    EXPECT_EQ(table1.at(8).settingsSlot, SlotIn(*job->m_levelAtlases[1], 8));

    // The worker's level results take the level atlases.
    auto worker = job->CreateWorker();
    worker->m_request = job->GetRequest();
    ASSERT_EQ(worker->Run(), DataStatus::READY);
    auto result = job->OnWorkerResult(worker->m_result);
    const auto* built = static_cast<const BuildTerrainWorkerResultData*>(result.get());
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->m_levels[0], nullptr);
    ASSERT_NE(built->m_levels[1], nullptr);
    EXPECT_EQ(built->m_levels[0]->m_textureAtlas, job->m_levelAtlases[0]);
    EXPECT_EQ(built->m_levels[1]->m_textureAtlas, job->m_levelAtlases[1]);
}

TEST_F(BuildTerrainAtlasTest, ALevelNoAtlasTakesKeepsSlotZero)
{
    // Texture 3's material is larger than the whole atlas (512 texels): level
    // 0's list fits no atlas, level 1's still does.
    m_records[3].m_ks7 = true;
    m_records[3].m_ks7TextureIds[0] = 900;
    m_records[3].m_ks7TextureSizes[0] = 4096;
    TableAtlasOwner owner(m_table);
    zun::graphics::TextureAtlasManager manager(owner);
    auto job = Job(m_data, &manager);
    ASSERT_EQ(ProcessUntilDone(*job), DataStatus::READY);

    EXPECT_EQ(job->m_levelAtlases[0], nullptr);
    const auto& table0 = *m_data->m_levelMaterialMaps[0];
    ASSERT_EQ(table0.size(), 3u);
    for (const auto& [texture, entry] : table0)
        EXPECT_EQ(entry.settingsSlot, 0) << "texture " << texture;
    ASSERT_NE(job->m_levelAtlases[1], nullptr);
    EXPECT_GE(m_data->m_levelMaterialMaps[1]->at(8).settingsSlot, 4);
}

} // namespace
