// The combined-location build job, over source models the model job builds
// to DATA_MAT_AND_ATLAS on Mesa: the request Process builds, the worker's
// groups (as tables of descriptors), part ids, a model gone, cancelling
// before and while the worker runs, and byte-equal output on a pool worker
// and on this thread whatever the main thread does to the sources meanwhile;
// the result applied as scene entities (on a square of a scene grid whose
// terrain records the height offsets), and results that must not be.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationWorker.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/tests/ModelJobTestContent.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/MapSquareRecords.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocation.h"
#include "libs/game/kestrel5/scene/entities/CombinedLocationSection.h"
#include "libs/game/kestrel5/scene/entities/Location.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/game/kestrel5/scene/tests/SceneBuilders.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/materials/textures/TextureData.h"
#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/KS7Core.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Named, so that a unity build with the model job's tests keeps the two
// files' helpers apart.
namespace combinedlocationjobtest {
namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::ThreadPool;
using zun::game::AssetBuilder;
using zun::game::AssetBuilderMain;
using zun::game::BuildModelMain;
using zun::game::BuildModelReference;
using zun::game::BuildModelRequestData;
using zun::game::GroundHeightGrid;
using zun::game::LocType;
using zun::graphics::GeometryBatch;
using zun::graphics::KS7Core;
using zun::graphics::MaterialSettings;
using zun::graphics::MaterialSettingsTable;
using zun::graphics::Model;
using zun::graphics::ModelConstructedState;
using zun::graphics::TextureAtlasManager;
using zun::graphics::TextureAtlasOwner;
using zun::graphics::TextureData;
namespace testcontent = zun::testcontent;

using Request = vmk::shared_ptr<BuildModelRequestData>;

using zun::game::modeljob_testing::Ground;
using zun::game::modeljob_testing::MakeLocType;
using zun::game::modeljob_testing::MakeRequest;
using zun::game::modeljob_testing::MaterialsOwner;
using zun::game::modeljob_testing::MutexHolder;
using zun::game::modeljob_testing::StripPacket;

using zun::game::BuildCombinedLocationMain;
using zun::game::BuildCombinedLocationRequestData;
using zun::game::BuildCombinedLocationResultData;
using zun::game::BuildCombinedLocationWorker;
using zun::game::CombinedLocationSource;
using zun::game::CombinedLocationSourceList;
using zun::game::LocationDescriptor;
using zun::game::MapSquareLocation;
using zun::game::MakeCombinedPartId;
using zun::game::PerModelData;
using CombinedRequest = vmk::shared_ptr<BuildCombinedLocationRequestData>;

const BuildCombinedLocationResultData& AsCombined(const vmk::shared_ptr<zun::game::AssetBuilderData>& result)
{
    return static_cast<const BuildCombinedLocationResultData&>(*result);
}

// The geometry of every model of a result, byte for byte.
std::string ResultBytes(const BuildCombinedLocationResultData& result)
{
    std::string bytes;
    const auto add = [&bytes](const Model& model) {
        for (const auto& instance : model.GetGeometryInstances()) {
            const GeometryBatch& batch = instance->GetBatch();
            const auto positions = batch.GetPositions();
            const auto vertices = batch.GetVertices();
            const auto indices = batch.GetIndices(0);
            bytes.append(reinterpret_cast<const char*>(positions.data()), positions.size_bytes());
            bytes.append(reinterpret_cast<const char*>(vertices.data()), vertices.size_bytes());
            bytes.append(reinterpret_cast<const char*>(indices.data()), indices.size_bytes());
            for (const auto& part : instance->GetParts()) {
                bytes.append(reinterpret_cast<const char*>(&part.m_modelID), sizeof(part.m_modelID));
            }
        }
    };
    for (const auto& entry : result.combinedModels) {
        add(*entry.model);
    }
    for (const auto& entry : result.individualLocations) {
        add(*entry.model);
    }
    return bytes;
}

// One render device for the suite; each test its own core, pool, square
// and source model (two strips, one of them textured, built by the model
// job to DATA_MAT_AND_ATLAS).
class BuildCombinedLocationJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fixture = new zun::render_testing::RenderFixture();
        s_caches = new zun::RenderStateCaches(8, 8, 8);
    }
    static void TearDownTestSuite()
    {
        delete s_caches;
        s_caches = nullptr;
        delete s_fixture;
        s_fixture = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised);
        s_fixture->Context().Lock();
        m_core.materialList = &m_owner.m_table;
        m_core.textureManager = &m_manager;
        m_core.ready = true;
        m_source = BuildSource(3);
        m_square = zun::game::MapSquare::Create(nullptr, m_scene, 50, 52);
    }
    void TearDown() override
    {
        m_square = nullptr;
        m_source = nullptr;
        s_fixture->Context().Unlock();
    }

    static void RunUntilDone(AssetBuilder& builder, const vmk::shared_ptr<AssetBuilderMain>& job)
    {
        for (int i = 0; i < 100000 && job->GetState() != AssetBuilderMain::STATE_FINISHED && !builder.IsIdle(); ++i) {
            builder.Update();
            std::this_thread::yield();
        }
    }

    vmk::shared_ptr<Model> BuildSource(uint8_t amount)
    {
        AssetBuilder builder(&m_pool);
        const Request request = MakeRequest(2);
        request->packets[1] = StripPacket({7, 8}, 7, {0, 0, 40});
        const auto job = BuildModelMain::Create(&m_core, request, amount);
        builder.SubmitJob(job);
        RunUntilDone(builder, job);
        EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
        EXPECT_NE(job->m_model, nullptr);
        return job->m_model;
    }

    // A location at (x, z) of the square on level 0 over `model`.
    static CombinedLocationSource MakeSource(const vmk::shared_ptr<LocType>& type, int8_t x, int8_t z,
                                             const vmk::shared_ptr<Model>& model, uint8_t shape = 10,
                                             uint8_t rotation = 0)
    {
        CombinedLocationSource source;
        source.m_location = MapSquareLocation::Create();
        source.m_location->m_locationId = type->GetMyID();
        source.m_location->m_x = x;
        source.m_location->m_z = z;
        source.m_location->m_shape = shape;
        source.m_location->m_rotation = rotation;
        source.m_location->m_locType = type;
        source.m_model = BuildModelReference(model, nullptr);
        source.m_baseHeight = 100;
        return source;
    }

    CombinedRequest MakeCombinedRequest(CombinedLocationSourceList sources)
    {
        CombinedRequest request = BuildCombinedLocationRequestData::Create();
        request->sourceList = vmk::make_shared<CombinedLocationSourceList>(std::move(sources));
        request->mapSquareX = 50;
        request->mapSquareZ = 52;
        return request;
    }

    // A request of `count` descriptors on tiles 0, 1, ... over one copy of
    // the source each hash, without Process (the grouping cases).
    CombinedRequest MakeWorkerRequest(size_t count)
    {
        CombinedRequest request = BuildCombinedLocationRequestData::Create();
        request->atlasManager = &m_manager;
        for (size_t i = 0; i < count; ++i) {
            LocationDescriptor& d = request->descriptors.emplace_back();
            d.locId = int32_t(i);
            d.xInOwner = int8_t(i % 64);
            d.zInOwner = int8_t(i / 64);
            d.shape = 10;
            d.castsShadows = 1;
            d.widthFine = 512;
            d.lengthFine = 512;
            PerModelData& data = request->perModelData[d.GetLocationHash()];
            data.hash = d.GetLocationHash();
            data.m_model = vmk::make_shared<Model>(*m_source, zun::graphics::ModelCopyMode::DEEP_COPY, false);
        }
        return request;
    }

    static PerModelData& DataOf(BuildCombinedLocationRequestData& request, size_t index)
    {
        return request.perModelData[request.descriptors[index].GetLocationHash()];
    }

    static vmk::shared_ptr<zun::game::AssetBuilderData> RunCombined(const CombinedRequest& request,
                                                                   const DataStatus* expected = DataStatus::READY)
    {
        BuildCombinedLocationWorker worker;
        worker.m_request = request;
        EXPECT_EQ(worker.Run(), expected);
        return worker.m_result;
    }

    // A square of a one-square scene grid, with a node and a terrain that
    // records height offsets; MapSquareIn keeps the grid's hold on it.
    struct GridSquare {
        zun::game::testing_scene::SceneHolder holder{50, 52, 50, 52};
        vmk::shared_ptr<zun::game::MapSquare> square;

        GridSquare()
        {
            square = zun::game::MapSquare::Create(zun::game::testing_scene::NewNode(), holder.m_scene, 50, 52);
            square->SetTerrain(zun::game::testing_scene::MakeTerrain(holder.m_scene));
            holder.m_scene->m_grid.SetSquare(50, 52, square);
        }
        // The offsets of a tile of the square on level 0: (ground decoration,
        // model).
        std::pair<int32_t, int32_t> Offsets(int32_t x, int32_t z) const
        {
            const auto offset = square->GetTerrain()->GetHeightOffset(0, x, z);
            return {offset.m_offsetGroundDecor, offset.m_offsetModel};
        }
    };

    static zun::render_testing::RenderFixture* s_fixture;
    static zun::RenderStateCaches* s_caches;
    MaterialsOwner m_owner;
    TextureAtlasManager m_manager{m_owner};
    KS7Core m_core;
    ThreadPool m_pool{2, "combined-job"};
    vmk::shared_ptr<zun::game::MapScene> m_scene = vmk::make_shared<zun::game::MapScene>();
    vmk::shared_ptr<zun::game::MapSquare> m_square;
    vmk::shared_ptr<Model> m_source;
};

zun::render_testing::RenderFixture* BuildCombinedLocationJobTest::s_fixture = nullptr;
zun::RenderStateCaches* BuildCombinedLocationJobTest::s_caches = nullptr;

} // namespace

TEST_F(BuildCombinedLocationJobTest, ProcessDescribesEachBuiltLocationAndCopiesEachModelOnce)
{
    auto type = MakeLocType(0, 0, 2, 1);
    type->m_offset[0] = 7.9f;
    type->m_offset[1] = -3.5f;
    type->m_soundData = LocType::LocationSoundData::Create();
    type->m_soundData->m_loopSoundId = 12;
    type->m_soundData->m_minRate = 100;
    type->m_soundData->m_maxRate = 200000;
    type->m_soundData->m_ambientSoundIds.assign(70000, 3);
    auto animated = MakeLocType(0, 0);
    animated->m_animations = {4};

    BuildModelReference pending(nullptr, BuildModelMain::Create(&m_core, MakeRequest(1), 3));
    CombinedLocationSourceList sources;
    sources.push_back(MakeSource(type, 3, 4, m_source, 10, 1));
    sources.push_back(MakeSource(type, 5, 6, m_source, 10, 1)); // same model
    sources.push_back(MakeSource(animated, 7, 8, m_source, 22, 0));
    sources.push_back(MakeSource(type, 9, 9, nullptr)); // still building
    sources.back().m_model = pending;
    sources.push_back(MakeSource(type, 9, 10, BuildSource(4))); // uploaded: no vertices to merge
    sources[0].m_location->m_terrainFlag = 1;

    const CombinedRequest request = MakeCombinedRequest(std::move(sources));
    const auto job = BuildCombinedLocationMain::Create(&m_core, m_square, request);
    ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    EXPECT_EQ(job->GetRequest(), request);
    EXPECT_EQ(request->atlasManager, &m_manager);

    ASSERT_EQ(request->descriptors.size(), 3u);
    const LocationDescriptor& d = request->descriptors[0];
    EXPECT_EQ(d.xInOwner, 3);
    EXPECT_EQ(d.tileX, 50 * 64 + 3);
    EXPECT_EQ(d.tileZ, 52 * 64 + 4);
    EXPECT_EQ(d.ownerBaseX, uint8_t(50 * 64));
    // Rotation 1 swaps the 2 x 1 footprint.
    EXPECT_EQ(d.widthFine, 512);
    EXPECT_EQ(d.lengthFine, 1024);
    EXPECT_EQ(d.offsetX, 7);
    EXPECT_EQ(d.offsetY, -3);
    EXPECT_EQ(d.posX, 256 + 3 * 512 + 7);
    EXPECT_EQ(d.posY, 100 - 3);
    EXPECT_EQ(d.posZ, 512 + 4 * 512);
    EXPECT_EQ(d.worldX, 50 * 32768 + 3 * 512 + 256);
    EXPECT_EQ(d.noTerrainFlag, 0);
    EXPECT_EQ(request->descriptors[1].noTerrainFlag, 1);
    EXPECT_EQ(d.roofLevel, -1);
    EXPECT_EQ(d.hasAnimation, 0);
    EXPECT_EQ(request->descriptors[2].hasAnimation, 1);
    EXPECT_EQ(request->descriptors[2].flatGroundDecor, 1);
    // The sound rules draw below 65536: the rate range and the list are cut.
    EXPECT_EQ(d.sound.m_loopSoundId, 12);
    EXPECT_EQ(d.sound.m_maxRate, 100 + 65535);
    EXPECT_EQ(d.sound.m_randomSoundIds.size(), 65535u);
    EXPECT_EQ(d.sound.m_position[0], float(d.worldX));
    EXPECT_FALSE(request->descriptors[2].HasAnySound());

    // Two models: the first location of a hash decides; each is the
    // request's own copy, with the source's single atlas.
    ASSERT_EQ(request->perModelData.size(), 2u);
    ASSERT_EQ(job->GetModelMap().size(), 2u);
    const PerModelData* pData = job->GetModelMap().at(d.GetLocationHash());
    ASSERT_NE(pData->m_model, nullptr);
    EXPECT_NE(pData->m_model, m_source);
    EXPECT_EQ(pData->m_model->GetConstructedState(), ModelConstructedState::DATA_MAT_AND_ATLAS);
    ASSERT_EQ(m_source->GetTextureAtlasReferences().size(), 1u);
    EXPECT_EQ(pData->hasAtlas, 1);
    EXPECT_EQ(pData->multiAtlas, 0);
    EXPECT_EQ(pData->atlasId, m_source->GetTextureAtlasReferences()[0]->GetAtlasId());

    // Without a request, its list or a living square there is nothing to do.
    EXPECT_EQ(BuildCombinedLocationMain::Create(&m_core, m_square, nullptr)->Process(nullptr, nullptr),
              DataStatus::MISSING);
    EXPECT_EQ(BuildCombinedLocationMain::Create(&m_core, m_square, BuildCombinedLocationRequestData::Create())
                  ->Process(nullptr, nullptr),
              DataStatus::MISSING);
    const auto orphan = BuildCombinedLocationMain::Create(&m_core, m_square, MakeCombinedRequest({}));
    m_square = nullptr;
    EXPECT_EQ(orphan->Process(nullptr, nullptr), DataStatus::MISSING);
    EXPECT_EQ(orphan->GetRequest(), nullptr);
}

TEST_F(BuildCombinedLocationJobTest, TheWorkerGroupsByFirstFit)
{
    using Setup = std::function<void(BuildCombinedLocationRequestData&)>;
    const struct {
        const char* what;
        size_t count;
        Setup setup;
        std::vector<std::vector<uint32_t>> groups;
        size_t combinedModels;
        std::vector<int32_t> individuals;
        std::vector<size_t> sounds; // per combined model
    } cases[] = {
        {"301 locations give 300 + 1", 301, [](BuildCombinedLocationRequestData&) {}, {}, 2, {}, {0, 0}},
        {"no atlas joins the first group; a group adopts the first atlas", 5,
         [](BuildCombinedLocationRequestData& r) {
             const int32_t atlases[] = {-1, 5, -1, 7, 5};
             for (size_t i = 0; i < 5; ++i) {
                 DataOf(r, i).hasAtlas = atlases[i] >= 0 ? 1 : 0;
                 DataOf(r, i).atlasId = atlases[i];
             }
         },
         {{0, 1, 2, 4}, {3}}, 2, {}, {0, 0}},
        {"shadow and terrain flags split", 4,
         [](BuildCombinedLocationRequestData& r) {
             r.descriptors[1].castsShadows = 0;
             r.descriptors[2].noTerrainFlag = 0;
         },
         {{0, 3}, {1}, {2}}, 3, {}, {0, 0, 0}},
        {"animated and two-atlas models stand alone", 3,
         [](BuildCombinedLocationRequestData& r) {
             r.descriptors[0].hasAnimation = 1;
             DataOf(r, 2).multiAtlas = 1;
         },
         {{1}}, 1, {0, 2}, {0}},
        {"sound-less hidden members are dropped, one with a sound kept", 3,
         [](BuildCombinedLocationRequestData& r) {
             for (auto& d : r.descriptors) {
                 d.initiallyHidden = 1;
             }
             r.descriptors[1].sound.m_loopSoundId = 9;
         },
         {{0, 1, 2}}, 1, {}, {1}},
        {"a group of hidden sound-less members makes no model", 2,
         [](BuildCombinedLocationRequestData& r) {
             for (auto& d : r.descriptors) {
                 d.initiallyHidden = 1;
             }
         },
         {{0, 1}}, 0, {}, {}},
        {"loop id 0 adds no sound; random sounds do", 3,
         [](BuildCombinedLocationRequestData& r) {
             r.descriptors[0].sound.m_loopSoundId = 0;
             r.descriptors[1].sound.m_loopSoundId = 0;
             r.descriptors[1].sound.m_randomSoundIds = {4, 5};
         },
         {{0, 1, 2}}, 1, {}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CombinedRequest request = MakeWorkerRequest(c.count);
        c.setup(*request);
        const auto held = RunCombined(request);
        ASSERT_NE(held, nullptr);
        const BuildCombinedLocationResultData& result = AsCombined(held);
        if (c.groups.empty()) {
            ASSERT_EQ(result.groups.size(), 2u);
            EXPECT_EQ(result.groups[0].members.size(), 300u);
            EXPECT_EQ(result.groups[1].members.size(), 1u);
            EXPECT_EQ(result.groups[1].members[0], 300u);
        } else {
            ASSERT_EQ(result.groups.size(), c.groups.size());
            for (size_t g = 0; g < c.groups.size(); ++g) {
                EXPECT_EQ(std::vector<uint32_t>(result.groups[g].members.begin(), result.groups[g].members.end()),
                          c.groups[g]);
            }
        }
        ASSERT_EQ(result.combinedModels.size(), c.combinedModels);
        for (size_t m = 0; m < c.combinedModels; ++m) {
            EXPECT_EQ(result.combinedModels[m].sounds.size(), c.sounds[m]);
            EXPECT_FALSE(result.combinedModels[m].model->GetGeometryInstances().empty());
        }
        ASSERT_EQ(result.individualLocations.size(), c.individuals.size());
        for (size_t i = 0; i < c.individuals.size(); ++i) {
            EXPECT_EQ(result.individualLocations[i].locId, c.individuals[i]);
            EXPECT_EQ(request->descriptors[size_t(c.individuals[i])].combined, 0);
        }
    }
    // The adopted atlas.
    const CombinedRequest request = MakeWorkerRequest(2);
    DataOf(*request, 1).hasAtlas = 1;
    DataOf(*request, 1).atlasId = 5;
    const auto held = RunCombined(request);
    EXPECT_EQ(AsCombined(held).groups[0].atlasId, 5);
}

TEST_F(BuildCombinedLocationJobTest, GroupsStayBelow65536Indices)
{
    // 5,000 faces: 15,000 indices a model; four fit, the fifth does not.
    const Request big = BuildModelRequestData::Create();
    testcontent::ModelPacketDesc desc;
    desc.geometry.push_back(testcontent::GeometrySection(testcontent::StripGeometryBody(5000), 0, 4));
    const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
    big->packets.push_back(CheckedPacket(bytes.data(), bytes.size()));
    big->model = vmk::make_shared<Model>();
    AssetBuilder builder(&m_pool);
    const auto job = BuildModelMain::Create(&m_core, big, 3);
    builder.SubmitJob(job);
    RunUntilDone(builder, job);
    ASSERT_NE(job->m_model, nullptr);

    const CombinedRequest request = MakeWorkerRequest(5);
    for (auto& [hash, data] : request->perModelData) {
        data.m_model = vmk::make_shared<Model>(*job->m_model, zun::graphics::ModelCopyMode::DEEP_COPY, false);
    }
    const auto held = RunCombined(request);
    const BuildCombinedLocationResultData& result = AsCombined(held);
    ASSERT_EQ(result.groups.size(), 2u);
    EXPECT_EQ(result.groups[0].members.size(), 4u);
    EXPECT_EQ(result.groups[0].size, 60000u);
    EXPECT_EQ(result.groups[1].size, 15000u);
}

TEST_F(BuildCombinedLocationJobTest, AGroupsMemberCopiesTakeNoHeapBlocks)
{
    // The members' copies come from one arena a group, kept by the thread
    // across runs. What a member still costs the heap are the small lists
    // of its Model and instances (bucket-sized; they reach the heap once
    // the buckets are full): about five calls here. Copies on the heap took
    // five more: the Model, and for each of the source's two batches an
    // arena block and its owner (about 617 calls for the 60 extra members).
    const CombinedRequest small = MakeWorkerRequest(20);
    const CombinedRequest large = MakeWorkerRequest(80);
    const auto count = [](const CombinedRequest& request) {
        vmk::shared_ptr<zun::game::AssetBuilderData> held;
        const int64_t calls = zun::testing_support::CountHeapAllocations([&] { held = RunCombined(request); });
        EXPECT_EQ(AsCombined(held).combinedModels.size(), 1u);
        return calls;
    };
    count(large); // the thread's arena, the pools and the buckets warm up
    const int64_t smallCalls = count(small);
    const int64_t largeCalls = count(large);
    EXPECT_LE(largeCalls - smallCalls, 60 * 6) << smallCalls << " calls for 20 members, " << largeCalls << " for 80";

    // A result still held keeps its bytes while later runs reuse the arena
    // (the merged model holds none of it).
    const auto first = RunCombined(large);
    const std::string bytes = ResultBytes(AsCombined(first));
    ASSERT_FALSE(bytes.empty());
    RunCombined(small);
    EXPECT_EQ(ResultBytes(AsCombined(RunCombined(large))), bytes);
    EXPECT_EQ(ResultBytes(AsCombined(first)), bytes);
}

TEST_F(BuildCombinedLocationJobTest, PartIdsNameEachMemberAndAMissingModelEndsTheRun)
{
    EXPECT_EQ(MakeCombinedPartId(2, 5, 7, 3, 22, true), 3 | 5 << 3 | 7 << 9 | 3 << 15 | 22 << 17 | 1 << 23);
    EXPECT_EQ(MakeCombinedPartId(-1, 63, 63, 0, 0, false), 63 << 3 | 63 << 9);

    const CombinedRequest request = MakeWorkerRequest(2);
    request->descriptors[1].level = 2;
    request->descriptors[1].rotation = 3; // a new hash: its model moves along
    request->descriptors[1].hasAnimation = 1;
    request->perModelData[request->descriptors[1].GetLocationHash()] = DataOf(*request, 0);
    const auto held = RunCombined(request);
    const BuildCombinedLocationResultData& result = AsCombined(held);
    ASSERT_EQ(result.combinedModels.size(), 1u);
    const int32_t merged = MakeCombinedPartId(0, 0, 0, 0, 10, true);
    EXPECT_EQ(result.combinedModels[0].records.at(0).m_partId, merged);
    for (const auto& instance : result.combinedModels[0].model->GetGeometryInstances()) {
        for (const auto& part : instance->GetParts()) {
            EXPECT_EQ(part.m_modelID, merged);
        }
    }
    ASSERT_EQ(result.individualLocations.size(), 1u);
    const int32_t alone = MakeCombinedPartId(2, 1, 0, 3, 10, false);
    EXPECT_EQ(result.individualLocations[0].model->GetModelID(), uint32_t(alone));
    EXPECT_EQ(result.individualLocations[0].model->GetGeometryInstances()[0]->GetParts()[0].m_modelID, alone);

    // A model gone: no result, and the request is free again.
    DataOf(*request, 1).m_model = nullptr;
    EXPECT_EQ(RunCombined(request, DataStatus::MISSING), nullptr);
    EXPECT_TRUE(request->m_mutex.try_lock());
    request->m_mutex.unlock();
}

TEST_F(BuildCombinedLocationJobTest, APoolWorkerAndThisThreadBuildTheSameBytesWhateverTheSourcesGoThrough)
{
    auto type = MakeLocType(0, 0);
    auto tilted = MakeLocType(1, 0);
    CombinedLocationSourceList sources;
    for (int8_t i = 0; i < 6; ++i) {
        sources.push_back(MakeSource(i % 2 == 0 ? type : tilted, i, int8_t(i * 2), m_source, i % 3 == 0 ? 22 : 10,
                                     uint8_t(i % 4)));
        sources.back().m_floorHeights = Ground(90, 4, 2);
    }
    // A placement that turns a quarter about y.
    sources[1].m_location->m_rotationQuat[1] = 0.70710677f;
    sources[1].m_location->m_rotationQuat[3] = 0.70710677f;
    const CombinedRequest request = MakeCombinedRequest(sources);
    const auto job = BuildCombinedLocationMain::Create(&m_core, m_square, request);
    ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    const auto local = RunCombined(request);
    const std::string expected = ResultBytes(AsCombined(local));
    ASSERT_FALSE(expected.empty());

    // The same request on a pool worker while the main thread tints, lights,
    // moves and uploads the source the locations share.
    const auto worker = job->CreateWorker();
    worker->m_request = job->GetRequest();
    auto done = m_pool.AddTask([&worker] { return worker->Run(); });
    m_source->SetTint(zun::Vector4(1.0f, 0.0f, 0.0f, 1.0f), 0.5f);
    m_source->SetLocalTransform(zun::Matrix4x4::Identity());
    m_source->Upload();
    EXPECT_EQ(done.get(), DataStatus::READY);
    ASSERT_NE(worker->m_result, nullptr);
    EXPECT_EQ(ResultBytes(AsCombined(worker->m_result)), expected);
}

TEST_F(BuildCombinedLocationJobTest, CancelBeforeAndWhileTheWorkerRuns)
{
    CombinedLocationSourceList sources;
    sources.push_back(MakeSource(MakeLocType(0, 0), 1, 1, m_source));

    // Before: the request is emptied and the square let go.
    {
        const CombinedRequest request = MakeCombinedRequest(sources);
        const auto job = BuildCombinedLocationMain::Create(&m_core, m_square, request);
        ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
        job->Cancel();
        EXPECT_TRUE(job->IsCancelled());
        EXPECT_EQ(job->GetRequest(), nullptr);
        EXPECT_EQ(job->GetRequestData(), nullptr);
        EXPECT_TRUE(job->GetModelMap().empty());
        EXPECT_TRUE(request->descriptors.empty());
        EXPECT_TRUE(request->perModelData.empty());
        EXPECT_EQ(request->sourceList, nullptr);
        EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::MISSING);
    }

    // While the worker runs: the request stays whole for it.
    {
        const CombinedRequest request = MakeCombinedRequest(sources);
        const auto job = BuildCombinedLocationMain::Create(&m_core, m_square, request);
        ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
        const auto worker = job->CreateWorker();
        EXPECT_EQ(worker->GetPriority(), 10);
        worker->m_request = job->GetRequest();
        {
            MutexHolder holder(request->m_mutex);
            job->Cancel();
        }
        EXPECT_TRUE(job->IsCancelled());
        EXPECT_TRUE(job->GetModelMap().empty());
        ASSERT_EQ(request->descriptors.size(), 1u);
        std::thread([&] { EXPECT_EQ(worker->Run(), DataStatus::READY); }).join();
        ASSERT_NE(worker->m_result, nullptr);
        EXPECT_EQ(AsCombined(worker->m_result).combinedModels.size(), 1u);
    }

    // Through the runner on the pool: cancelled while waiting in the queue,
    // and while the worker runs, with the square unloaded and gone.
    {
        AssetBuilder builder(&m_pool);
        const auto queued = BuildCombinedLocationMain::Create(&m_core, m_square, MakeCombinedRequest(sources));
        builder.SubmitJob(queued);
        queued->Cancel();
        const CombinedRequest held = MakeCombinedRequest(sources);
        const auto running = BuildCombinedLocationMain::Create(&m_core, m_square, held);
        builder.SubmitJob(running);
        MutexHolder holder(held->m_mutex);
        for (int i = 0; i < 10 && running->GetState() != AssetBuilderMain::STATE_RUNNING; ++i) {
            builder.Update();
        }
        ASSERT_EQ(running->GetState(), AssetBuilderMain::STATE_RUNNING);
        running->Cancel();
        m_square->Unload();
        m_square = nullptr;
        holder.Release();
        RunUntilDone(builder, running);
        EXPECT_EQ(running->GetState(), AssetBuilderMain::STATE_FINISHED);
        EXPECT_NE(queued->GetState(), AssetBuilderMain::STATE_FINISHED);
        EXPECT_EQ(queued->GetRequest(), nullptr) << "dropped before Process";
        EXPECT_TRUE(builder.IsIdle());
    }
}

// The edge cases of applying a result: an empty result, an entry whose
// section member has no record, and results that must not be applied (the
// job cancelled, the square gone or unloaded since the job was made).
TEST_F(BuildCombinedLocationJobTest, AResultIsAppliedOnlyToTheFillingItWasBuiltFor)
{
    using zun::game::CombinedLocation;
    auto type = MakeLocType(0, 0);
    CombinedLocationSourceList sources;
    sources.push_back(MakeSource(type, 1, 1, m_source));
    sources.push_back(MakeSource(type, 2, 2, m_source));
    // A terrain member and one without: two merged entries.
    sources[0].m_location->m_terrainFlag = 1;

    // Process and a worker's result for a job on `grid`'s square.
    const auto build = [&](GridSquare& grid) {
        const auto job = BuildCombinedLocationMain::Create(&m_core, grid.square, MakeCombinedRequest(sources));
        EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
        return std::make_pair(job, RunCombined(job->GetRequestData()));
    };

    {
        GridSquare grid;
        const auto [job, unused] = build(grid);
        job->m_combinedLocations.resize(3);
        job->m_locations.resize(2);
        const auto empty = BuildCombinedLocationResultData::Create();
        EXPECT_EQ(job->OnWorkerResult(empty), empty);
        EXPECT_TRUE(job->m_combinedLocations.empty());
        EXPECT_TRUE(job->m_locations.empty());
        EXPECT_EQ(grid.square->GetNode()->GetChildCount(), 1u) << "the terrain's node only";
    }

    {
        GridSquare grid;
        const auto [job, result] = build(grid);
        auto& combined = const_cast<BuildCombinedLocationResultData&>(AsCombined(result)).combinedModels;
        ASSERT_EQ(combined.size(), 2u);
        // The first entry's member needs a section, but no record has its
        // location: the entry is skipped, and its offsets are not added.
        zun::game::CombinedLocationEntry& orphan = combined[0].records[0];
        orphan.m_hasSection = 1;
        orphan.m_locId = 999;
        orphan.m_heightMapFineOffset = 40;
        orphan.m_widthTiles = 1;
        orphan.m_lengthTiles = 1;
        const int32_t kept = combined[1].records[0].m_partId;
        // The result is emptied as it is applied.
        const int32_t x = orphan.m_tileX & 63;
        const int32_t z = orphan.m_tileZ & 63;
        job->OnWorkerResult(result);
        ASSERT_EQ(job->m_combinedLocations.size(), 2u);
        ASSERT_NE(job->m_combinedLocations[0], nullptr);
        EXPECT_EQ(job->m_combinedLocations[1], nullptr);
        EXPECT_EQ(job->m_combinedLocations[0]->GetEntries()[0].m_partId, kept);
        EXPECT_EQ(grid.Offsets(x, z), std::make_pair(0, 0));
        EXPECT_TRUE(AsCombined(result).combinedModels.empty());
        EXPECT_TRUE(AsCombined(result).groups.empty());
        job->Cancel();
        EXPECT_EQ(grid.Offsets(x, z), std::make_pair(0, 0)) << "none taken";
    }

    // Not applied: nothing is created, however complete the result.
    const struct {
        const char* what;
        std::function<void(BuildCombinedLocationMain&, GridSquare&)> before;
    } refused[] = {
        {"cancelled", [](BuildCombinedLocationMain& job, GridSquare&) { job.Cancel(); }},
        {"square gone",
         [](BuildCombinedLocationMain&, GridSquare& grid) {
             grid.holder.m_scene->m_grid.SetSquare(50, 52, nullptr);
             grid.square = nullptr;
         }},
        {"square unloaded", [](BuildCombinedLocationMain&, GridSquare& grid) { grid.square->Unload(); }},
    };
    for (const auto& c : refused) {
        GridSquare grid;
        const auto [job, result] = build(grid);
        ASSERT_EQ(AsCombined(result).combinedModels.size(), 2u) << c.what;
        c.before(*job, grid);
        EXPECT_EQ(job->OnWorkerResult(result), result) << c.what;
        EXPECT_TRUE(job->m_combinedLocations.empty()) << c.what;
        EXPECT_TRUE(job->m_locations.empty()) << c.what;
        EXPECT_TRUE(job->IsCancelled()) << c.what;
        EXPECT_EQ(job->GetRequestData(), nullptr) << c.what << ": the request let go";
        if (grid.square != nullptr) {
            EXPECT_LE(grid.square->GetNode()->GetChildCount(), 1u) << c.what << ": the terrain's node at most";
        }
    }

    // A job made before the square was unloaded finds nothing to build.
    GridSquare grid;
    const auto stale = BuildCombinedLocationMain::Create(&m_core, grid.square, MakeCombinedRequest(sources));
    grid.square->Unload();
    EXPECT_EQ(stale->Process(nullptr, nullptr), DataStatus::MISSING);
    const auto fresh = BuildCombinedLocationMain::Create(&m_core, grid.square, MakeCombinedRequest(sources));
    EXPECT_EQ(fresh->Process(nullptr, nullptr), DataStatus::READY) << "a job of the new filling";
}

// A square built end to end: the job runs through the runner, its worker on
// the pool, and the result becomes entities with their nodes, sections,
// sounds and height offsets, which the entities' unload takes out again.
TEST_F(BuildCombinedLocationJobTest, ASquareBuiltOnThePoolBecomesEntitiesWhoseOffsetsUnloadTakesOut)
{
    using zun::game::CombinedLocation;
    using zun::game::Location;
    auto centrepiece = MakeLocType(0, 0);
    centrepiece->m_raiseCentrepiece = 1;
    centrepiece->m_soundData = LocType::LocationSoundData::Create();
    centrepiece->m_soundData->m_loopSoundId = 12;
    auto decoration = LocType::Create(nullptr, 41);
    decoration->m_raiseGroundDecor = 20;
    // Hidden at first, with a sound (so merged) and a section.
    auto hidden = LocType::Create(nullptr, 42);
    hidden->m_raiseCentrepiece = 1;
    hidden->m_hidden = true;
    hidden->m_soundData = LocType::LocationSoundData::Create();
    hidden->m_soundData->m_loopSoundId = 13;
    // Animated, so built alone; id 0, shape 0 and no turn: location hash 0.
    auto animated = LocType::Create(nullptr, 0);
    animated->m_animations = {4};

    CombinedLocationSourceList sources;
    sources.push_back(MakeSource(centrepiece, 3, 4, m_source, 10, 1));
    sources.push_back(MakeSource(decoration, 5, 6, m_source, 22));
    sources.push_back(MakeSource(hidden, 7, 8, m_source, 10));
    sources.push_back(MakeSource(animated, 9, 10, m_source, 0));
    for (CombinedLocationSource& source : sources) {
        source.m_location->m_terrainFlag = 1;
    }
    sources[3].m_location->m_extraFlag = 3;

    GridSquare grid;
    const auto job = BuildCombinedLocationMain::Create(&m_core, grid.square, MakeCombinedRequest(sources));
    {
        AssetBuilder builder(&m_pool);
        builder.SubmitJob(job);
        RunUntilDone(builder, job);
    }
    ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);

    ASSERT_EQ(job->m_combinedLocations.size(), 1u);
    vmk::shared_ptr<CombinedLocation> combined = job->m_combinedLocations[0];
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->GetNode()->GetParent(), grid.square->GetNode());
    EXPECT_EQ(combined->GetScene(), grid.holder.m_scene);
    EXPECT_TRUE(combined->GetModel()->IsUploaded());
    EXPECT_EQ(combined->GetModel()->GetConstructedState(), ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
    ASSERT_EQ(combined->GetModel()->GetTextureAtlasReferences().size(), 1u);
    EXPECT_NE(combined->GetModel()->GetTextureAtlasReferences()[0], nullptr);
    EXPECT_EQ(combined->GetSounds().size(), 2u);
    EXPECT_EQ(combined->GetSoundDelays(), vmk::vector<int32_t>(2, 0));
    EXPECT_EQ(combined->GetRequestedUpdate(), 0);
    EXPECT_EQ(combined->GetProcessedUpdate(), 0);

    ASSERT_EQ(combined->GetEntries().size(), 3u);
    const auto& entries = combined->GetEntries();
    // Centrepieces have sections (their type, their node under the
    // combined node); the ground decoration is not pickable.
    ASSERT_NE(entries[0].m_section, nullptr);
    EXPECT_EQ(entries[0].m_locType, centrepiece);
    EXPECT_EQ(entries[0].m_section->GetNode()->GetParent(), combined->GetNode());
    EXPECT_EQ(entries[1].m_section, nullptr);
    ASSERT_NE(entries[2].m_section, nullptr);
    EXPECT_NE(combined->GetForward().parts.GetHideFlags(entries[2].m_partId), 0) << "the initially hidden member";
    EXPECT_EQ(combined->GetForward().parts.GetHideFlags(entries[0].m_partId), 0);

    // Offsets: the centrepiece's (its model's height, over its turned 1 x 1
    // footprint) and the ground decoration's (a tile raised for ground
    // decorations takes no model offset), each once; the hidden member's
    // section took its own out again.
    const int32_t height = entries[0].m_heightMapFineOffset;
    EXPECT_GT(height, 0);
    EXPECT_EQ(grid.Offsets(3, 4), std::make_pair(0, height));
    EXPECT_EQ(entries[1].m_heightMapFineOffsetGroundDecor, 20);
    EXPECT_EQ(grid.Offsets(5, 6), std::make_pair(20, 0));
    EXPECT_NE(entries[2].m_heightMapFineOffset, 0);
    EXPECT_EQ(grid.Offsets(7, 8), std::make_pair(0, 0));

    ASSERT_EQ(job->m_locations.size(), 1u);
    vmk::shared_ptr<Location> alone = job->m_locations[0];
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetLocationTypeId(), 0);
    ASSERT_NE(alone->GetNode(), nullptr);
    EXPECT_EQ(alone->GetNode()->GetParent(), nullptr) << "not attached by the job";
    EXPECT_EQ(alone->GetTileX(), 50 * 64 + 9);
    EXPECT_EQ(alone->GetOwnerTile().x, 9);
    EXPECT_EQ(alone->GetOwnerTile().z, 10);
    EXPECT_EQ(alone->GetRoofLevel(), -1);
    EXPECT_EQ(alone->m_extraFlag, 3);
    EXPECT_EQ(alone->GetProcessedUpdate(), 0);
    BuildModelReference reference = alone->GetModelReference();
    ASSERT_TRUE(reference.IsTaskDone());
    EXPECT_TRUE(reference.GetAsset()->IsUploaded());

    // Unload (through the job's Cancel releasing its entities): every
    // offset out once, the hidden member's not a second time.
    combined = nullptr;
    alone = nullptr;
    job->Cancel();
    EXPECT_TRUE(job->m_combinedLocations.empty());
    for (const auto& tile : {std::make_pair(3, 4), std::make_pair(5, 6), std::make_pair(7, 8)}) {
        EXPECT_EQ(grid.Offsets(tile.first, tile.second), std::make_pair(0, 0)) << tile.first;
    }
    EXPECT_EQ(grid.square->GetNode()->GetChildCount(), 1u) << "the terrain's node only";
}

} // namespace combinedlocationjobtest
