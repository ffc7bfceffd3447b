// The model build job: the worker's edits as a table of requests, the
// requests it refuses, waiting for the renderer core, cancelling before and
// while the worker runs, and whole builds to every construct amount
// through the asset builder's runner on a real pool, on Mesa. Then the
// single-location build job, whose source models the model job builds:
// its modes, its missing inputs, uploaded sources copied off the main
// thread, and cancelling before and while its worker runs. Last, a
// location entity over an uploaded model: drawn per pass, with its debug
// text, queuing its model in the passes it is drawn in, and picked by a ray
// against its model's triangles.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelWorker.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/tests/ModelJobTestContent.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationWorker.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/game/kestrel5/scene/entities/Location.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/materials/textures/TextureData.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/KS7Core.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/WarningRecorder.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::ThreadPool;
using zun::Vector3;
using zun::game::AssetBuilder;
using zun::game::AssetBuilderMain;
using zun::game::BuildModelMain;
using zun::game::BuildModelReference;
using zun::game::BuildModelRequestData;
using zun::game::BuildModelResultData;
using zun::game::BuildModelWorker;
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

using ModelWarningRecorder = zun::testsupport::WarningRecorder<zun::graphics::g_modelWarnings>;
using Request = vmk::shared_ptr<BuildModelRequestData>;
using zun::game::modeljob_testing::Ground;
using zun::game::modeljob_testing::MakeLocType;
using zun::game::modeljob_testing::MakeRequest;
using zun::game::modeljob_testing::MaterialsOwner;
using zun::game::modeljob_testing::MutexHolder;
using zun::game::modeljob_testing::StripPacket;

template <class T>
vmk::Array<T> MakeArray(std::initializer_list<T> values)
{
    vmk::Array<T> array(values.size());
    uint64_t i = 0;
    for (const T value : values) {
        array[i++] = value;
    }
    return array;
}

// Runs a worker on `request` on this thread.
vmk::shared_ptr<zun::game::AssetBuilderData> RunWorker(const Request& request)
{
    BuildModelWorker worker;
    worker.m_request = request;
    EXPECT_EQ(worker.Run(), DataStatus::READY);
    return worker.m_result;
}

const GeometryBatch& Batch(const Model& model, size_t part)
{
    return model.GetGeometryInstances()[part]->GetBatch();
}

const zun::graphics::BatchPartRecord& PartRecord(const Model& model, size_t part)
{
    return model.GetGeometryInstances()[part]->GetParts()[0];
}

// Ten slots with no values, slot 0 replacing `colours` by the lists of
// `alternatives`, choice `choice` in slot 0.
void FillSlots(vmk::Array<uint8_t>& choice, vmk::Array<vmk::Array<uint16_t>>& values,
               vmk::Array<vmk::Array<vmk::Array<uint16_t>>>& alternatives, uint8_t slot0Choice,
               std::initializer_list<uint16_t> slot0Values, std::vector<std::vector<uint16_t>> slot0Alternatives)
{
    choice.Resize(10, 0);
    values.Resize(10, 0);
    alternatives.Resize(10, 0);
    choice[0] = slot0Choice;
    values[0] = MakeArray<uint16_t>(slot0Values);
    alternatives[0].Resize(slot0Alternatives.size(), 0);
    for (size_t k = 0; k < slot0Alternatives.size(); ++k) {
        alternatives[0][k].Resize(slot0Alternatives[k].size(), 0);
        for (size_t n = 0; n < slot0Alternatives[k].size(); ++n) {
            alternatives[0][k][n] = slot0Alternatives[k][n];
        }
    }
}

TEST(BuildModelWorkerTest, RequestsAsTheTableSays)
{
    const struct {
        const char* what;
        int packets;
        std::function<void(BuildModelRequestData&)> fill;
        std::function<void(const Model&)> check;
    } cases[] = {
        {"one packet", 1, [](BuildModelRequestData&) {},
         [](const Model& model) {
             ASSERT_EQ(model.GetGeometryInstances().size(), 1u);
             EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::DATA);
             EXPECT_EQ(Batch(model, 0).GetPositions()[1].x, 10.0f);
             EXPECT_EQ(PartRecord(model, 0).m_materialID, 3);
         }},
        {"two packets, merged in order", 2,
         [](BuildModelRequestData& request) { request.packets[1] = StripPacket({7, 8}, 4); },
         [](const Model& model) {
             ASSERT_EQ(model.GetGeometryInstances().size(), 2u);
             EXPECT_EQ(Batch(model, 1).GetFaceColours()[0], 7);
             EXPECT_EQ(PartRecord(model, 1).m_materialID, 4);
             EXPECT_EQ(model.GetAABB().GetMax().x, 30.0f);
         }},
        {"scales [1, 2] over three packets: only the second part", 3,
         [](BuildModelRequestData& request) { request.partScales = {1.0f, 2.0f}; },
         [](const Model& model) {
             ASSERT_EQ(model.GetGeometryInstances().size(), 3u);
             EXPECT_EQ(Batch(model, 0).GetPositions()[1].x, 10.0f);
             EXPECT_EQ(Batch(model, 1).GetPositions()[1].x, 20.0f);
             EXPECT_EQ(Batch(model, 2).GetPositions()[1].x, 10.0f);
         }},
        {"pair (5, -1) skipped, (5, 70000) cut to 16 bits", 2,
         [](BuildModelRequestData& request) { request.partRecolours = {{5, -1, 6, 9}, {5, 70000}}; },
         [](const Model& model) {
             EXPECT_EQ(Batch(model, 0).GetFaceColours()[0], 5);
             EXPECT_EQ(Batch(model, 0).GetFaceColours()[1], 9);
             EXPECT_EQ(Batch(model, 1).GetFaceColours()[0], 4464);
         }},
        {"material pairs", 1, [](BuildModelRequestData& request) { request.partRetextures = {{-1, 8, 3, 8}}; },
         [](const Model& model) { EXPECT_EQ(PartRecord(model, 0).m_materialID, 8); }},
        {"retexture palette without targets changes nothing", 1,
         [](BuildModelRequestData& request) { request.retextureFrom = MakeArray<uint16_t>({3}); },
         [](const Model& model) { EXPECT_EQ(PartRecord(model, 0).m_materialID, 3); }},
        {"retexture palette, 0xFFFF as -1", 1,
         [](BuildModelRequestData& request) {
             request.retextureFrom = MakeArray<uint16_t>({3});
             request.retextureTo = MakeArray<uint16_t>({0xFFFF});
         },
         [](const Model& model) { EXPECT_EQ(PartRecord(model, 0).m_materialID, -1); }},
        {"recolour palette pairs apply in order", 1,
         [](BuildModelRequestData& request) {
             request.recolourFrom = MakeArray<uint16_t>({5, 6, 40});
             request.recolourTo = MakeArray<uint16_t>({6, 7});
         },
         [](const Model& model) {
             EXPECT_EQ(Batch(model, 0).GetFaceColours()[0], 7);
             EXPECT_EQ(Batch(model, 0).GetFaceColours()[1], 7);
         }},
        {"a destination palette without source colours is ignored", 1,
         [](BuildModelRequestData& request) { request.recolourDestPalette = MakeArray<uint16_t>({1}); },
         [](const Model& model) { EXPECT_EQ(Batch(model, 0).GetFaceColours()[0], 5); }},
        {"slot choice equal to a list's length keeps that colour", 1,
         [](BuildModelRequestData& request) {
             FillSlots(request.recolourSlotChoice, request.recolourSlotColours, request.recolourSlotAlternatives, 2,
                       {5, 6}, {{11, 12}, {21, 22, 23}});
         },
         [](const Model& model) {
             EXPECT_EQ(Batch(model, 0).GetFaceColours()[0], 5);
             EXPECT_EQ(Batch(model, 0).GetFaceColours()[1], 23);
         }},
        {"retexture slots", 1,
         [](BuildModelRequestData& request) {
             FillSlots(request.retextureSlotChoice, request.retextureSlotTextures, request.retextureSlotAlternatives,
                       0, {3}, {{9}});
         },
         [](const Model& model) { EXPECT_EQ(PartRecord(model, 0).m_materialID, 9); }},
        {"zero translation changes nothing", 1, [](BuildModelRequestData&) {},
         [](const Model& model) {
             const auto positions = Batch(model, 0).GetPositions();
             EXPECT_EQ(positions[1].x, 10.0f);
             EXPECT_EQ(positions[1].y, 10.0f);
             EXPECT_EQ(positions[1].z, 0.0f);
             EXPECT_EQ(model.GetAABB().GetMin().x, 0.0f);
         }},
        {"model translation after the parts", 2,
         [](BuildModelRequestData& request) { request.translation = Vector3(1.0f, 2.0f, 3.0f); },
         [](const Model& model) {
             EXPECT_EQ(Batch(model, 1).GetPositions()[1].x, 11.0f);
             EXPECT_EQ(Batch(model, 1).GetPositions()[1].y, 12.0f);
             EXPECT_EQ(Batch(model, 1).GetPositions()[1].z, 3.0f);
         }},
        {"rotation about y by a quarter turn", 1,
         [](BuildModelRequestData& request) {
             request.partRotations = {Vector3(static_cast<float>(M_PI / 2), 0.0f, 0.0f)};
         },
         [](const Model& model) {
             const auto vertex = Batch(model, 0).GetPositions()[1];
             EXPECT_NEAR(vertex.x, 0.0f, 1e-3f);
             EXPECT_NEAR(vertex.z, -10.0f, 1e-3f);
         }},
        {"translation before mirroring, the offset after it, then the model scale", 1,
         [](BuildModelRequestData& request) {
             request.partTranslations = {Vector3(0.0f, 0.0f, 4.0f)};
             request.mirror = 1;
             request.partOffsets = {Vector3(0.0f, 0.0f, 1.0f)};
             request.scale = Vector3(1.0f, 1.0f, 2.0f);
         },
         [](const Model& model) { EXPECT_EQ(Batch(model, 0).GetPositions()[1].z, (-4.0f + 1.0f) * 2.0f); }},
        {"lightness", 1,
         [](BuildModelRequestData& request) {
             request.partRecolours = {{5, (5 << 10) | (3 << 7) | 100}};
             request.lightnessFactor = 32;
         },
         [](const Model& model) {
             EXPECT_EQ(Batch(model, 0).GetFaceColours()[0] & 0x7F, 25);
             EXPECT_EQ(PartRecord(model, 0).m_lightness, 32);
         }},
        {"the part id on every part record", 2, [](BuildModelRequestData& request) { request.partId = 77; },
         [](const Model& model) {
             EXPECT_EQ(PartRecord(model, 0).m_modelID, 77);
             EXPECT_EQ(PartRecord(model, 1).m_modelID, 77);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ModelWarningRecorder warnings;
        const Request request = MakeRequest(test.packets);
        test.fill(*request);
        const auto result = RunWorker(request);
        ASSERT_NE(result, nullptr);
        const auto& model = static_cast<const BuildModelResultData&>(*result).model;
        ASSERT_EQ(model, request->model) << "the result is the request's model";
        EXPECT_FALSE(model->TransformStarted());
        test.check(*model);
        EXPECT_TRUE(ModelWarningRecorder::Messages().empty());
    }
}

TEST(BuildModelWorkerTest, RequestsFromBadContentAreRefusedWithOneWarning)
{
    const auto shortSlots = [](BuildModelRequestData& request) {
        FillSlots(request.recolourSlotChoice, request.recolourSlotColours, request.recolourSlotAlternatives, 0, {5},
                  {{6}});
        request.recolourSlotColours.Resize(9, vmk::Array<vmk::Array<uint16_t>>::KEEP_ELEMENTS |
                                                  vmk::Array<vmk::Array<uint16_t>>::ALLOW_REALLOCATION);
    };
    const struct {
        const char* what;
        std::function<void(BuildModelRequestData&)> fill;
        const char* warning;
    } cases[] = {
        {"odd colour pair list", [](BuildModelRequestData& request) { request.partRecolours = {{}, {5, 6, 7}}; },
         "odd length"},
        {"odd material pair list", [](BuildModelRequestData& request) { request.partRetextures = {{1}}; },
         "odd length"},
        {"slot arrays shorter than 10", shortSlots, "shorter than 10"},
        {"a slot colour without alternatives",
         [](BuildModelRequestData& request) {
             FillSlots(request.retextureSlotChoice, request.retextureSlotTextures, request.retextureSlotAlternatives,
                       0, {3, 4}, {{9}});
         },
         "without alternatives"},
        {"a destination palette",
         [](BuildModelRequestData& request) {
             request.recolourFrom = MakeArray<uint16_t>({5});
             request.recolourTo = MakeArray<uint16_t>({6});
             request.recolourDestPalette = MakeArray<uint16_t>({1});
         },
         "destination palette"},
        {"a malformed second packet",
         [](BuildModelRequestData& request) {
             const uint8_t truncated[] = {2, 3, 0, 1};
             request.packets[1] = CheckedPacket(truncated, sizeof(truncated));
         },
         "refused"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ModelWarningRecorder warnings;
        const Request request = MakeRequest(2);
        test.fill(*request);
        EXPECT_EQ(RunWorker(request), nullptr);
        ASSERT_EQ(ModelWarningRecorder::Messages().size(), 1u);
        EXPECT_NE(ModelWarningRecorder::Messages()[0].find(test.warning), std::string::npos)
            << ModelWarningRecorder::Messages()[0];
        EXPECT_FALSE(request->model->TransformStarted());
    }

    // With the destination palette ignored the same request builds.
    ModelWarningRecorder warnings;
    const Request request = MakeRequest(1);
    request->recolourFrom = MakeArray<uint16_t>({5});
    request->recolourTo = MakeArray<uint16_t>({6});
    request->recolourDestPalette = MakeArray<uint16_t>({1});
    request->ignoreDestPalette = 1;
    const auto result = RunWorker(request);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Batch(*request->model, 0).GetFaceColours()[0], 6);
    EXPECT_TRUE(ModelWarningRecorder::Messages().empty());
}

// One render device and core for the suite; each test its own builder.
class BuildModelJobTest : public ::testing::Test {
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
    }
    void TearDown() override { s_fixture->Context().Unlock(); }

    // Runs the builder until the job is finished or dropped (bounded).
    static void RunUntilDone(AssetBuilder& builder, const vmk::shared_ptr<BuildModelMain>& job)
    {
        for (int i = 0; i < 100000 && job->GetState() != AssetBuilderMain::STATE_FINISHED && !builder.IsIdle(); ++i) {
            builder.Update();
            std::this_thread::yield();
        }
    }

    static zun::render_testing::RenderFixture* s_fixture;
    static zun::RenderStateCaches* s_caches;
    MaterialsOwner m_owner;
    TextureAtlasManager m_manager{m_owner};
    KS7Core m_core;
    ThreadPool m_pool{2, "model-job"};
};

zun::render_testing::RenderFixture* BuildModelJobTest::s_fixture = nullptr;
zun::RenderStateCaches* BuildModelJobTest::s_caches = nullptr;

TEST_F(BuildModelJobTest, RunnerBuildsToEveryConstructAmount)
{
    for (uint8_t amount = 1; amount <= 4; ++amount) {
        SCOPED_TRACE(int(amount));
        AssetBuilder builder(&m_pool);
        const Request request = MakeRequest(3);
        request->packets[1] = StripPacket({7, 8}, 4, {0, 0, 40});
        request->packets[2] = StripPacket({7, 8}, 7, {0, 0, 80});
        request->mergeBatches = 1;
        request->atlasMaterialOption = 1;
        const auto job = BuildModelMain::Create(&m_core, request, amount);
        EXPECT_EQ(request->constructAmount, amount);
        BuildModelReference reference(nullptr, job);
        builder.SubmitJob(job);
        EXPECT_FALSE(reference.IsTaskDone());
        RunUntilDone(builder, job);
        ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
        EXPECT_EQ(job->GetResultCode(), 0);
        ASSERT_EQ(job->m_model, request->model);
        EXPECT_EQ(job->GetResult(), request);
        const Model& model = *job->m_model;
        EXPECT_EQ(static_cast<int>(model.GetConstructedState()), amount);
        EXPECT_EQ(model.GetAtlasEntryFlag(), amount >= 2 ? 1 : 0);
        // Plain materials 3 and 4 merge into one instance from 2 on;
        // textured 7 stays apart.
        EXPECT_EQ(model.GetGeometryInstances().size(), amount >= 2 ? 2u : 3u);
        EXPECT_EQ(model.GetTextureAtlasReferences().empty(), amount < 3);
        EXPECT_EQ(model.IsUploaded(), amount == 4);
        if (amount == 4) {
            EXPECT_TRUE(model.GetGeometryInstances()[0]->GetBatch().GetPositionVertexBuffer().IsCreated());
        }
        ASSERT_TRUE(reference.IsTaskDone());
        EXPECT_EQ(reference.GetAsset(), job->m_model);
        EXPECT_EQ(reference.GetJob(), nullptr);
    }
}

TEST_F(BuildModelJobTest, WaitsForTheCoreAndRefusesARequestWithoutPackets)
{
    {
        ModelWarningRecorder warnings;
        const auto empty = BuildModelMain::Create(&m_core, MakeRequest(0), 1);
        const auto request = empty->GetRequestData();
        EXPECT_EQ(empty->Process(nullptr, nullptr), DataStatus::MISSING);
        EXPECT_EQ(empty->GetRequest(), nullptr);
        EXPECT_EQ(ModelWarningRecorder::Messages().size(), 1u);
        const auto none = BuildModelMain::Create(&m_core, nullptr, 1);
        EXPECT_EQ(none->Process(nullptr, nullptr), DataStatus::MISSING);
        EXPECT_EQ(ModelWarningRecorder::Messages().size(), 1u);
    }

    m_core.ready = false;
    AssetBuilder builder(&m_pool);
    const auto job = BuildModelMain::Create(&m_core, MakeRequest(1), 2);
    EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::NOTLOADED);
    EXPECT_EQ(job->GetRequest(), nullptr) << "nothing published while the core is not ready";
    builder.SubmitJob(job);
    for (int i = 0; i < 5; ++i) {
        builder.Update();
    }
    EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_PROCESSING);
    EXPECT_EQ(job->GetRequest(), nullptr);
    m_core.ready = true;
    RunUntilDone(builder, job);
    ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
    ASSERT_NE(job->m_model, nullptr);
    EXPECT_EQ(job->m_model->GetConstructedState(), ModelConstructedState::DATA_AND_MAT);
}

TEST_F(BuildModelJobTest, ARefusedRequestEndsTheJobWithoutAModel)
{
    ModelWarningRecorder warnings;
    AssetBuilder builder(&m_pool);
    const Request request = MakeRequest(1);
    request->partRecolours = {{5}};
    const auto job = BuildModelMain::Create(&m_core, request, 4);
    BuildModelReference reference(nullptr, job);
    builder.SubmitJob(job);
    RunUntilDone(builder, job);
    ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
    EXPECT_EQ(job->m_model, nullptr);
    EXPECT_FALSE(reference.IsTaskDone());
    EXPECT_EQ(reference.GetAsset(), nullptr);
    EXPECT_EQ(reference.GetJob(), nullptr) << "the finished job is let go";
    EXPECT_EQ(ModelWarningRecorder::Messages().size(), 1u);
}

TEST_F(BuildModelJobTest, CancelBeforeTheWorkerEmptiesTheRequestAndTheModel)
{
    const Request request = MakeRequest(1);
    const auto job = BuildModelMain::Create(&m_core, request, 4);
    ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    EXPECT_EQ(job->GetRequest(), request);
    job->Cancel();
    EXPECT_TRUE(job->IsCancelled());
    EXPECT_EQ(job->GetRequestData(), nullptr);
    EXPECT_EQ(job->GetResult(), nullptr);
    EXPECT_EQ(job->GetRequest(), nullptr);
    EXPECT_EQ(job->m_model, nullptr);
    EXPECT_EQ(request->model, nullptr);
    EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::MISSING);

    // A worker that still runs on the emptied request builds nothing, and
    // its empty result applies nothing.
    EXPECT_EQ(RunWorker(request), nullptr);
    EXPECT_EQ(job->OnWorkerResult(nullptr), nullptr);
    EXPECT_EQ(job->m_model, nullptr);

    // Through the runner: a job cancelled in the queue never runs.
    AssetBuilder builder(&m_pool);
    const auto queued = BuildModelMain::Create(&m_core, MakeRequest(1), 1);
    BuildModelReference reference(nullptr, queued);
    builder.SubmitJob(queued);
    queued->Cancel();
    for (int i = 0; i < 5; ++i) {
        builder.Update();
    }
    EXPECT_TRUE(builder.IsIdle());
    EXPECT_FALSE(reference.IsTaskDone());
    EXPECT_EQ(reference.GetJob(), nullptr);
}

TEST_F(BuildModelJobTest, CancelWhileTheWorkerRunsDropsTheModelOnTheMainThread)
{
    const Request request = MakeRequest(2);
    const auto job = BuildModelMain::Create(&m_core, request, 4);
    ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    auto worker = job->CreateWorker();
    EXPECT_EQ(worker->GetPriority(), 50);
    worker->m_request = job->GetRequest();

    {
        MutexHolder holder(request->m_mutex);
        job->Cancel();
    }
    EXPECT_TRUE(job->IsCancelled());
    ASSERT_EQ(job->GetRequestData(), request) << "the request keeps its data for the worker";
    ASSERT_NE(request->model, nullptr);

    const Model* pModel = request->model.get();
    std::thread([&] { EXPECT_EQ(worker->Run(), DataStatus::READY); }).join();
    ASSERT_NE(worker->m_result, nullptr);
    const auto& built = static_cast<const BuildModelResultData&>(*worker->m_result).model;
    ASSERT_EQ(built.get(), pModel);
    EXPECT_EQ(built->GetConstructedState(), ModelConstructedState::DATA_AND_MAT);
    // The worker's thread has gone and the model is still held here.
    EXPECT_GE(built.use_count(), 2);

    const auto returned = job->OnWorkerResult(worker->m_result);
    EXPECT_EQ(returned, worker->m_result);
    EXPECT_EQ(job->m_model, nullptr);
    EXPECT_EQ(job->GetRequestData(), nullptr);
    EXPECT_FALSE(built->IsUploaded()) << "no main-thread step runs for a cancelled job";

    // The same through the runner: the cancel lands while the worker holds
    // the request, and the job ends without a model.
    AssetBuilder builder(&m_pool);
    const Request held = MakeRequest(1);
    const auto running = BuildModelMain::Create(&m_core, held, 4);
    BuildModelReference reference(nullptr, running);
    builder.SubmitJob(running);
    MutexHolder holder(held->m_mutex);
    builder.Update(); // the worker is started and waits for the mutex
    EXPECT_EQ(running->GetState(), AssetBuilderMain::STATE_RUNNING);
    running->Cancel();
    holder.Release();
    RunUntilDone(builder, running);
    EXPECT_EQ(running->GetState(), AssetBuilderMain::STATE_FINISHED);
    EXPECT_EQ(running->m_model, nullptr);
    EXPECT_FALSE(reference.IsTaskDone());
    EXPECT_EQ(reference.GetAsset(), nullptr);
    EXPECT_FALSE(held->model->IsUploaded());
}

// The single-location build job.

using zun::game::BuildSingleLocationMain;
using zun::game::BuildSingleLocationRequestData;
using zun::game::BuildSingleLocationResultData;
using zun::game::BuildSingleLocationWorker;
using zun::game::GroundHeightGrid;
using zun::game::LocType;
using SceneWarningRecorder = zun::testsupport::WarningRecorder<zun::game::g_sceneWarnings>;
using LocationRequest = vmk::shared_ptr<BuildSingleLocationRequestData>;

LocationRequest MakeLocationRequest(const vmk::shared_ptr<Model>& source, int32_t hillChange, int32_t parameter)
{
    LocationRequest request = BuildSingleLocationRequestData::Create();
    request->hillChangeType = MakeLocType(hillChange, parameter);
    request->footprintType = request->hillChangeType;
    request->sourceModel = source;
    return request;
}

std::vector<float> Heights(const Model& model)
{
    std::vector<float> heights;
    for (const auto& instance : model.GetGeometryInstances()) {
        for (const auto& position : instance->GetBatch().GetPositions()) {
            heights.push_back(position.y);
        }
    }
    return heights;
}

// The worker's result, held for the test (results hold pooled models,
// which must go before the pools do at exit).
vmk::shared_ptr<zun::game::AssetBuilderData> RunLocationWorker(BuildSingleLocationMain& job)
{
    BuildSingleLocationWorker worker;
    worker.m_request = job.GetRequest();
    EXPECT_EQ(worker.Run(), DataStatus::READY);
    return worker.m_result;
}

const BuildSingleLocationResultData* AsLocationResult(const vmk::shared_ptr<zun::game::AssetBuilderData>& result)
{
    return static_cast<const BuildSingleLocationResultData*>(result.get());
}

bool AllZero(const float (&m)[4][4])
{
    for (const auto& row : m) {
        for (const float value : row) {
            if (value != 0.0f) {
                return false;
            }
        }
    }
    return true;
}

class BuildSingleLocationJobTest : public BuildModelJobTest {
protected:
    // A source model of two strips built by the model job to `amount`.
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

    static void RunUntilDone(AssetBuilder& builder, const vmk::shared_ptr<AssetBuilderMain>& job)
    {
        for (int i = 0; i < 100000 && job->GetState() != AssetBuilderMain::STATE_FINISHED && !builder.IsIdle(); ++i) {
            builder.Update();
            std::this_thread::yield();
        }
    }
};

TEST_F(BuildSingleLocationJobTest, ProcessNeedsBothTypesAndTheSourceAndCompletesTheRequest)
{
    const auto source = BuildSource(1);
    const struct {
        const char* what;
        std::function<void(BuildSingleLocationRequestData&)> spoil;
    } missing[] = {
        {"no hill-change type", [](BuildSingleLocationRequestData& r) { r.hillChangeType = nullptr; }},
        {"no footprint type", [](BuildSingleLocationRequestData& r) { r.footprintType = nullptr; }},
        {"no source model", [](BuildSingleLocationRequestData& r) { r.sourceModel = nullptr; }},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.what);
        const LocationRequest request = MakeLocationRequest(source, 1, 7);
        c.spoil(*request);
        const auto job = BuildSingleLocationMain::Create(request);
        EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::MISSING);
        EXPECT_EQ(job->GetRequest(), nullptr);
        EXPECT_EQ(request->sizeX, 0);
        EXPECT_EQ(request->hillChangeMode, 0);
    }
    EXPECT_EQ(BuildSingleLocationMain::Create(nullptr)->Process(nullptr, nullptr), DataStatus::MISSING);

    // The footprint comes from its own type, rotated; the setting from the
    // hill-change type.
    const LocationRequest request = MakeLocationRequest(source, 4, 0x1234);
    request->footprintType = MakeLocType(0, 0, 2, 3);
    request->rotation = 1;
    const auto job = BuildSingleLocationMain::Create(request);
    EXPECT_EQ(job->GetKind(), BuildSingleLocationMain::KIND);
    ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    EXPECT_EQ(job->GetRequest(), request);
    EXPECT_EQ(job->GetResult(), request);
    EXPECT_EQ(request->sizeX, 3 * 512);
    EXPECT_EQ(request->sizeZ, 2 * 512);
    EXPECT_EQ(request->hillChangeMode, 4);
    EXPECT_EQ(request->hillChangeParameter, 0x1234);
    EXPECT_EQ(job->CreateWorker()->GetPriority(), 12);
}

TEST_F(BuildSingleLocationJobTest, TheWorkerCopiesAndFitsOrTiltsByMode)
{
    const auto source = BuildSource(1);
    const std::vector<float> sourceHeights = Heights(*source);
    ASSERT_EQ(sourceHeights.size(), 8u);
    // Corner extents 32 x 16 = 512 in x and z, no tilt limits.
    const int32_t tiltParameter = 32 | (32 << 8);
    const struct {
        const char* what;
        int32_t mode;
        int32_t parameter;
        bool grids;
        float lift; // added to every height; NAN: tilted, not fitted
    } cases[] = {
        {"none", 0, 0, true, 0.0f},
        {"floor skew without grids", 1, 0, false, 0.0f},
        {"ceiling skew without grids", 4, 0, false, 0.0f},
        {"floor skew on flat ground", 1, 0, true, 64.0f},
        {"rotate", 3, tiltParameter, true, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LocationRequest request = MakeLocationRequest(source, c.mode, c.parameter);
        if (c.grids) {
            request->floorGrid = c.mode == 3 ? Ground(64, 16, 8) : Ground(64);
            request->ceilingGrid = Ground(2048);
        }
        const auto job = BuildSingleLocationMain::Create(request);
        ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
        const auto held = RunLocationWorker(*job);
        const BuildSingleLocationResultData* pResult = AsLocationResult(held);
        ASSERT_NE(pResult, nullptr);
        ASSERT_NE(pResult->model, nullptr);
        EXPECT_NE(pResult->model, source);
        EXPECT_EQ(Heights(*source), sourceHeights) << "the source is never changed";
        const std::vector<float> heights = Heights(*pResult->model);
        if (std::isnan(c.lift)) {
            EXPECT_EQ(heights, sourceHeights);
            EXPECT_EQ(pResult->hasTilt, 1);
            zun::game::GroundTiltMatrix expected;
            ASSERT_TRUE(zun::game::LocationHelpers::GetGroundTiltMatrix(expected, 512, 512, 0, 0, 0,
                                                                        request->floorGrid, 0));
            for (int r = 0; r < 4; ++r) {
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(pResult->tiltTransform[r][k], expected.m[r][k]) << r << "," << k;
                }
            }
            EXPECT_FALSE(AllZero(pResult->tiltTransform));
            continue;
        }
        EXPECT_EQ(pResult->hasTilt, 0);
        EXPECT_TRUE(AllZero(pResult->tiltTransform));
        ASSERT_EQ(heights.size(), sourceHeights.size());
        for (size_t i = 0; i < heights.size(); ++i) {
            EXPECT_EQ(heights[i], sourceHeights[i] + c.lift) << i;
        }
        if (c.lift != 0.0f) {
            EXPECT_NE(pResult->model->GetSerialNumber(), source->GetSerialNumber()) << "a new transform id";
        }
    }

    // A worker without a request or without a source clears its result.
    BuildSingleLocationWorker worker;
    worker.m_result = BuildSingleLocationResultData::Create();
    EXPECT_EQ(worker.Run(), DataStatus::READY);
    EXPECT_EQ(worker.m_result, nullptr);
    worker.m_result = BuildSingleLocationResultData::Create();
    const LocationRequest noSource = MakeLocationRequest(nullptr, 1, 0);
    worker.m_request = noSource;
    EXPECT_EQ(worker.Run(), DataStatus::READY);
    EXPECT_EQ(worker.m_result, nullptr);
    EXPECT_EQ(BuildSingleLocationMain::Create(noSource)->OnWorkerResult(nullptr), nullptr);
}

TEST_F(BuildSingleLocationJobTest, AnUploadedSourceIsCopiedOnTheWorkerAndUploadedOnTheMainThread)
{
    const auto source = BuildSource(4);
    ASSERT_TRUE(source->IsUploaded());
    ASSERT_FALSE(source->GetTextureAtlasReferences().empty());
    const std::vector<float> sourceHeights = Heights(*source);

    for (const int32_t mode : {0, 3}) {
        SCOPED_TRACE(mode);
        AssetBuilder builder(&m_pool);
        const LocationRequest request = MakeLocationRequest(source, mode, 32 | (32 << 8));
        request->floorGrid = Ground(64, 16, 0);
        const auto job = BuildSingleLocationMain::Create(request);
        builder.SubmitJob(job);
        RunUntilDone(builder, job);
        ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
        EXPECT_EQ(job->GetResultCode(), 0);
    }

    // The worker on a thread of its own (creating a GPU object there stops
    // the program); the main half uploads the copy and gives it the
    // source's atlas references.
    const LocationRequest request = MakeLocationRequest(source, 0, 0);
    const auto job = BuildSingleLocationMain::Create(request);
    ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    const auto worker = job->CreateWorker();
    worker->m_request = job->GetRequest();
    std::thread([&] { EXPECT_EQ(worker->Run(), DataStatus::READY); }).join();
    ASSERT_NE(worker->m_result, nullptr);
    const auto copy = static_cast<const BuildSingleLocationResultData&>(*worker->m_result).model;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetConstructedState(), ModelConstructedState::DATA_MAT_AND_ATLAS);
    EXPECT_FALSE(copy->IsUploaded());
    EXPECT_TRUE(copy->GetTextureAtlasReferences().empty());
    EXPECT_EQ(job->OnWorkerResult(worker->m_result), worker->m_result);
    EXPECT_EQ(copy->GetConstructedState(), ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
    EXPECT_TRUE(copy->IsUploaded());
    ASSERT_EQ(copy->GetTextureAtlasReferences().size(), source->GetTextureAtlasReferences().size());
    EXPECT_EQ(copy->GetTextureAtlasReferences()[0], source->GetTextureAtlasReferences()[0]);

    // Fitting would move the vertices the copy shares with the uploaded
    // source: the copy is left unfitted, with one warning.
    SceneWarningRecorder warnings;
    const LocationRequest fit = MakeLocationRequest(source, 1, 0);
    fit->floorGrid = Ground(64);
    const auto fitJob = BuildSingleLocationMain::Create(fit);
    ASSERT_EQ(fitJob->Process(nullptr, nullptr), DataStatus::READY);
    const auto held = RunLocationWorker(*fitJob);
    const BuildSingleLocationResultData* pResult = AsLocationResult(held);
    ASSERT_NE(pResult, nullptr);
    EXPECT_EQ(Heights(*source), sourceHeights);
    EXPECT_EQ(SceneWarningRecorder::Messages().size(), 1u);
}

TEST_F(BuildSingleLocationJobTest, CancelBeforeAndWhileTheWorkerRuns)
{
    const auto source = BuildSource(4);

    // In the queue: the job never runs.
    {
        AssetBuilder builder(&m_pool);
        const auto job = BuildSingleLocationMain::Create(MakeLocationRequest(source, 0, 0));
        builder.SubmitJob(job);
        job->Cancel();
        for (int i = 0; i < 5; ++i) {
            builder.Update();
        }
        EXPECT_TRUE(builder.IsIdle());
        EXPECT_EQ(job->GetRequest(), nullptr);
        EXPECT_EQ(job->GetResultCode(), -1);
    }

    // While the worker runs: its copy is neither uploaded nor given the
    // atlas references, and it is let go on the main thread.
    {
        const auto job = BuildSingleLocationMain::Create(MakeLocationRequest(source, 0, 0));
        ASSERT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
        const auto worker = job->CreateWorker();
        worker->m_request = job->GetRequest();
        job->Cancel();
        std::thread([&] { EXPECT_EQ(worker->Run(), DataStatus::READY); }).join();
        ASSERT_NE(worker->m_result, nullptr);
        vmk::weak_ptr<Model> copy = static_cast<const BuildSingleLocationResultData&>(*worker->m_result).model;
        ASSERT_FALSE(copy.expired()) << "the worker's thread has gone and the copy is still held";
        EXPECT_EQ(job->OnWorkerResult(worker->m_result), worker->m_result);
        {
            const auto held = copy.lock();
            EXPECT_FALSE(held->IsUploaded());
            EXPECT_TRUE(held->GetTextureAtlasReferences().empty());
        }
        worker->m_result = nullptr;
        EXPECT_TRUE(copy.expired());
    }

    // Through the runner: the cancel lands while the job is running.
    {
        AssetBuilder builder(&m_pool);
        const auto job = BuildSingleLocationMain::Create(MakeLocationRequest(source, 0, 0));
        builder.SubmitJob(job);
        builder.Update();
        ASSERT_EQ(job->GetState(), AssetBuilderMain::STATE_RUNNING);
        job->Cancel();
        RunUntilDone(builder, job);
        EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_FINISHED);
        EXPECT_EQ(job->GetResultCode(), -1);
        EXPECT_TRUE(source->IsUploaded());
    }
}

// Keeps the texts it is given.
class TextCollector final : public zun::graphics::DebugPrimitiveCollector {
public:
    void AddTriangle(const Vector3*, const zun::graphics::DebugPrimitiveStyle&) override {}
    void AddMarker(const Vector3&, float, float, const zun::graphics::DebugPrimitiveStyle&) override {}
    void AddLine(const Vector3&, const Vector3&, const zun::graphics::DebugPrimitiveStyle&) override {}
    void AddAABB(const zun::AABB&, const zun::graphics::DebugPrimitiveStyle& style) override
    {
        boxColours.push_back(style.m_colour);
    }
    void AddOrientedBox(const zun::OrientedBox&, const zun::graphics::DebugPrimitiveStyle&) override {}
    void AddText(const Vector3&, const char* text, const zun::graphics::DebugPrimitiveStyle& style) override
    {
        texts.emplace_back(text);
        textColours.push_back(style.m_colour);
    }
    void AddScreenRectangles(const int32_t*, uint32_t, const zun::graphics::DebugPrimitiveStyle&) override {}
    void AddScreenCircles(const float*, uint32_t, const zun::graphics::DebugPrimitiveStyle&, float) override {}

    std::vector<std::string> texts;
    std::vector<uint32_t> textColours;
    std::vector<uint32_t> boxColours;
};

TEST_F(BuildSingleLocationJobTest, ALocationOverAnUploadedModelIsDrawnPerPassWithItsDebugText)
{
    using zun::game::Location;
    const auto model = BuildSource(4);
    const auto scene = vmk::make_shared<zun::game::MapScene>();
    auto type = MakeLocType(0, 0);
    zun::game::LocationPlacement placement;
    placement.shape = 22;
    auto location = Location::Create(new zun::graphics::GraphNode(0), scene, 0, 40, placement, 0, 0, {5, 5}, {5, 5},
                                     model);
    EXPECT_FALSE(location->IsRenderable()) << "no types attached yet";
    location->AttachTypes(type, nullptr, nullptr);
    ASSERT_TRUE(location->IsRenderable());

    const auto drawn = [&](uint32_t flags) {
        zun::game::SceneRenderContext context;
        context.m_passFlags = flags;
        return location->IsDrawnInPass(context);
    };
    EXPECT_TRUE(drawn(0));
    EXPECT_TRUE(drawn(Location::PASS_LEVEL_CULLING));
    EXPECT_FALSE(drawn(Location::PASS_SHADOW)) << "a ground decoration casts no shadow";
    EXPECT_FALSE(drawn(Location::PASS_WATER_REFLECTION));
    type->m_hidden = true;
    EXPECT_FALSE(location->IsRenderable());
    type->m_hidden = false;
    location->SetDisabled(true);
    EXPECT_FALSE(drawn(0));
    location->SetDisabled(false);

    // The debug text, only while a switch asks for it, in level-culling
    // passes, through the collector of the empty name.
    TextCollector collector;
    ASSERT_TRUE(zun::graphics::DebugPrimitiveCollectorBasic::RegisterCollector("", &collector));
    zun::game::SceneRenderContext context;
    context.m_passFlags = Location::PASS_LEVEL_CULLING;
    location->Render(context);
    EXPECT_TRUE(collector.texts.empty());
    Location::s_debugTextAll = true;
    context.m_passFlags = 0;
    location->Render(context);
    EXPECT_TRUE(collector.texts.empty());
    context.m_passFlags = Location::PASS_LEVEL_CULLING;
    location->Render(context);
    Location::s_debugTextAll = false;
    zun::graphics::DebugPrimitiveCollectorBasic::UnregisterCollector("");
    ASSERT_EQ(collector.texts.size(), 1u);
    EXPECT_EQ(collector.texts[0].rfind("[LOC] [0,5,5] 40\nNode Position:", 0), 0u) << collector.texts[0];
    EXPECT_EQ(collector.textColours[0], 0xFF80FF80u);
    ASSERT_EQ(collector.boxColours.size(), 1u);
    EXPECT_EQ(collector.boxColours[0], 0x6080FF80u);

    // Unloading lets the model go and the location is no longer drawn.
    location->Unload();
    EXPECT_FALSE(location->IsRenderable());
    EXPECT_EQ(location->GetModelReference().GetAsset(), nullptr);
}


// Stands in for an animated model: shows `model` and counts its draws.
class DrawnAnimatedModel final : public zun::game::LocationAnimatedModel {
public:
    bool IsIdle(Role) const override { return true; }
    void PlayBase(int32_t) override {}
    void QueueOverride(int32_t) override {}
    void Advance(uint32_t, uint32_t) override {}
    void UpdateTransforms(const zun::Matrix4x4&, uint32_t) override {}
    void PlaceOnFootprint(const Vector3&, int32_t, int32_t) override {}
    void SetWorldTransform(const zun::Matrix4x4&, uint32_t) override {}
    void Render(const zun::game::SceneRenderContext&) override { ++renders; }
    bool IsReady(uint32_t, uint32_t) override { return true; }
    void Reset() override {}
    void SetInstancesFlag(bool) override {}
    bool HasFlaggedInstances() const override { return false; }
    const vmk::shared_ptr<Model>& GetModel() const override { return model; }
    SlotDescription Describe(Role, uint32_t) override { return {}; }

    vmk::shared_ptr<Model> model;
    int renders = 0;
};

TEST_F(BuildSingleLocationJobTest, ALocationQueuesItsModelOnlyInThePassesItIsDrawnIn)
{
    using zun::game::Location;
    using namespace zun::graphics;
    ShaderGeneratorRegistry registry;
    RegisterEngineShaderGenerators(registry);
    ShaderCache cache(registry);
    RendererSet renderers(s_fixture->Context(), cache);
    SceneEffects effects;
    effects_testing::ViewTransformsEffect viewTransforms;
    effects.SetEnabledDefines(
        {EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR, EffectDefine::SUNLIGHT_DIRECT_LIGHTING});
    effects.RegisterEffect(EffectDefine::VIEW_TRANSFORMS, &viewTransforms);
    SceneRenderPass mainPass;
    mainPass.type = RENDER_PASS_MAIN;
    SceneViewData view;
    view.viewKindFlags = forwardLightingPass;
    view.renderPasses.push_back(&mainPass);
    SceneRenderQueues queues;

    const auto model = BuildSource(4);
    ASSERT_EQ(model->GetGeometryInstances().size(), 2u);
    const auto scene = vmk::make_shared<zun::game::MapScene>();
    const auto castsShadows = MakeLocType(0, 0);
    const auto noShadows = MakeLocType(0, 0);
    noShadows->m_castsShadows = false;
    // Queues the location's drawables in a pass of `flags` and answers how
    // many were queued.
    const auto queued = [&](Location& location, uint32_t flags, bool withQueues = true) {
        queues.ClearAll();
        zun::game::SceneRenderContext context;
        context.m_passFlags = flags;
        if (withQueues) {
            context.m_pQueues = &queues;
            context.m_pRenderers = &renderers;
            context.m_pViewData = &view;
            context.m_pEffects = &effects;
        }
        location.Render(context);
        return queues.GetTotalSize();
    };
    const auto place = [&](uint8_t shape, const vmk::shared_ptr<LocType>& type) {
        zun::game::LocationPlacement placement;
        placement.shape = shape;
        auto location = Location::Create(new GraphNode(0), scene, 0, 40, placement, 0, 0, {5, 5}, {5, 5}, model);
        location->AttachTypes(type, nullptr, nullptr);
        return location;
    };

    struct Case {
        const char* name;
        uint8_t shape;
        bool shadows;
        uint32_t flags;
        bool drawn;
    };
    const Case cases[] = {
        {"a plain pass", 22, true, 0, true},
        {"the level-culling pass", 22, true, Location::PASS_LEVEL_CULLING, true},
        {"a ground decoration in the shadow pass", 22, true, Location::PASS_SHADOW, false},
        {"a ground decoration in the reflection pass", 22, true, Location::PASS_WATER_REFLECTION, false},
        {"a wall in the shadow pass", 0, true, Location::PASS_SHADOW, true},
        {"a wall without shadows in the shadow pass", 0, false, Location::PASS_SHADOW, false},
        {"a wall away from water in the reflection pass", 0, true, Location::PASS_WATER_REFLECTION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto location = place(c.shape, c.shadows ? castsShadows : noShadows);
        EXPECT_EQ(queued(*location, c.flags), c.drawn ? 2u : 0u) << "one item per geometry instance";
    }

    // The model is placed at the node's world transform, and a pass without
    // the engine's queues queues nothing.
    auto location = place(0, castsShadows);
    location->GetNode()->SetPosition(Vector3(2560.0f, 30.0f, 3072.0f));
    EXPECT_EQ(queued(*location, 0, false), 0u);
    EXPECT_EQ(queued(*location, 0), 2u);
    EXPECT_EQ(model->GetParentTransform().m[3][0], 2560.0f);
    EXPECT_EQ(model->GetWorldTransform().m[3][1], 30.0f);
    EXPECT_EQ(model->GetWorldTransform().m[3][2], 3072.0f);

    // An animated model that shows a model is drawn in place of the static
    // one; one that shows none leaves the static model drawn.
    auto animated = std::make_unique<DrawnAnimatedModel>();
    DrawnAnimatedModel& fake = *animated;
    location->SetAnimatedModel(std::move(animated));
    EXPECT_EQ(queued(*location, 0), 2u);
    EXPECT_EQ(fake.renders, 0);
    fake.model = BuildSource(4);
    EXPECT_EQ(queued(*location, 0), 0u);
    EXPECT_EQ(fake.renders, 1);
    queues.ClearAll();
    effects.UnregisterEffect(EffectDefine::VIEW_TRANSFORMS);
}


TEST_F(BuildSingleLocationJobTest, APickRayMeetsTheTrianglesOfTheShownModel)
{
    using zun::game::Location;
    using zun::game::ScenePickQuery;
    // Two strips: faces (0, 0)-(10, 10)-(20, 0) and on, in the planes z = 0
    // and z = 40.
    const auto model = BuildSource(4);
    const auto scene = vmk::make_shared<zun::game::MapScene>();
    const auto type = MakeLocType(0, 0);
    zun::game::LocationPlacement placement;
    auto location =
        Location::Create(new zun::graphics::GraphNode(0), scene, 0, 40, placement, 0, 0, {5, 5}, {5, 5}, model);
    location->AttachTypes(type, nullptr, nullptr);
    ASSERT_TRUE(location->UsesTrianglePicking());

    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        float distance;
        bool hit;
    };
    const Case cases[] = {
        {"through the first strip", {10, 4, -100}, {0, 0, 1}, 0.0f, true},
        {"from behind, through both faces' backs", {10, 4, 100}, {0, 0, -1}, 0.0f, true},
        {"pointing away", {10, 4, -100}, {0, 0, -1}, 0.0f, false},
        {"beside the strips", {10, 40, -100}, {0, 0, 1}, 0.0f, false},
        {"stopping short", {10, 4, -100}, {0, 0, 1}, 99.0f, false},
        {"reaching it", {10, 4, -100}, {0, 0, 1}, 100.5f, true},
        {"in lengths of the direction", {10, 4, -100}, {0, 0, 2}, 50.5f, true},
        {"between the strips, to the second", {10, 4, 20}, {0, 0, 1}, 21.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenePickQuery query;
        query.m_origin = c.origin;
        query.m_direction = c.direction;
        query.m_distance = c.distance;
        EXPECT_EQ(location->PickTriangles(query), c.hit);
    }

    // The static model follows the node.
    ScenePickQuery query;
    query.m_origin = Vector3(10, 4, -100);
    query.m_direction = Vector3(0, 0, 1);
    location->GetNode()->SetPosition(Vector3(512.0f, 0.0f, 0.0f));
    EXPECT_FALSE(location->PickTriangles(query));
    query.m_origin.x = 522.0f;
    EXPECT_TRUE(location->PickTriangles(query));

    // An animated model's own model is picked in its place, where it stands.
    auto animated = std::make_unique<DrawnAnimatedModel>();
    animated->model = BuildSource(4);
    location->SetAnimatedModel(std::move(animated));
    EXPECT_FALSE(location->PickTriangles(query));
    query.m_origin.x = 10.0f;
    EXPECT_TRUE(location->PickTriangles(query));

    type->m_pickingShape = 1;
    EXPECT_FALSE(location->UsesTrianglePicking());
}

} // namespace
