// The water build job: one record per area, in order, byte-equal to its
// area, with the bounds of the patch built from it; the request's own copy
// of the areas; workers on threads sharing a request; the main half; and,
// on the headless driver, that the worker's patches create no GPU objects
// and that a water entity queues the patch made from a record.

#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterWorker.h"
#include "libs/game/kestrel5/scene/entities/Water.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/graphics/kestrel7/water/WaterPatchRenderer.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zun::game {
namespace {

using graphics::WaterPatch;
using graphics::WaterVertex;
using PatchPool = MakeSharedPool<WaterPatch, WATER_PATCH_POOL_CAPACITY>;

int32_t PatchesInPool()
{
    shareduniquedebug::SharedPoolInfo info;
    PatchPool::GetSharedPoolInfo(info, false);
    return info.m_numInPool;
}

WaterArea Area(float x, float z, int32_t size, float turn, int32_t depth)
{
    WaterArea area;
    // Padding too is compared byte for byte.
    std::memset(static_cast<void*>(&area), 0, sizeof(area));
    area.x = x;
    area.y = 800.0f;
    area.z = z;
    area.sizeX = size;
    area.sizeZ = size / 2;
    area.rotation = Quaternion{0.0f, std::sin(turn / 2.0f), 0.0f, std::cos(turn / 2.0f)};
    area.depth = depth;
    return area;
}

// A quad of water at (x, z), or, with `cells` > 1, a row of quads.
WaterAreaMesh Mesh(int16_t x, int16_t z, int32_t cells = 1)
{
    WaterAreaMesh mesh;
    for (int32_t c = 0; c <= cells; ++c) {
        for (int16_t r = 0; r < 2; ++r) {
            WaterVertex v{};
            v.x = static_cast<int16_t>(x + c * 512 - 16383);
            v.y = 100;
            v.z = static_cast<int16_t>(z + r * 512 - 16383);
            v.depth = 300;
            v.flowX = 2047;
            mesh.m_vertices.push_back(v);
        }
    }
    for (int32_t c = 0; c < cells; ++c) {
        const auto at = [](int32_t column, int32_t row) { return static_cast<uint16_t>(column * 2 + row); };
        for (uint16_t index : {at(c, 0), at(c, 1), at(c + 1, 0), at(c + 1, 0), at(c, 1), at(c + 1, 1)}) {
            mesh.m_indices.push_back(index);
        }
    }
    return mesh;
}

std::vector<WaterArea> ThreeAreas()
{
    return {Area(1024.0f, 2048.0f, 1024, 0.0f, 300), Area(5000.0f, 700.0f, 2048, 0.7f, 96),
            Area(-300.0f, 9000.0f, 512, 3.0f, 0)};
}

vmk::shared_ptr<BuildWaterWorkerResultData> RunWorker(const vmk::shared_ptr<AssetBuilderData>& request,
                                                      bool onThread = true)
{
    auto worker = BuildWaterWorker::Create();
    worker->m_request = request;
    const DataStatus* pStatus = nullptr;
    if (onThread) {
        std::thread thread([&] { pStatus = worker->Run(); });
        thread.join();
    } else {
        pStatus = worker->Run();
    }
    EXPECT_EQ(pStatus, DataStatus::READY);
    return vmk::static_pointer_cast<BuildWaterWorkerResultData>(worker->m_result);
}

void ExpectSameBox(const AABB& actual, const AABB& expected)
{
    EXPECT_EQ(actual.GetMin().x, expected.GetMin().x);
    EXPECT_EQ(actual.GetMin().y, expected.GetMin().y);
    EXPECT_EQ(actual.GetMin().z, expected.GetMin().z);
    EXPECT_EQ(actual.GetMax().x, expected.GetMax().x);
    EXPECT_EQ(actual.GetMax().y, expected.GetMax().y);
    EXPECT_EQ(actual.GetMax().z, expected.GetMax().z);
}

void ExpectSameRecords(const BuildWaterWorkerResultData& actual, const BuildWaterWorkerResultData& expected)
{
    ASSERT_EQ(actual.m_patches.size(), expected.m_patches.size());
    for (size_t i = 0; i < actual.m_patches.size(); ++i) {
        SCOPED_TRACE(i);
        const BuiltWaterPatch& a = actual.m_patches[i];
        const BuiltWaterPatch& e = expected.m_patches[i];
        EXPECT_EQ(std::memcmp(&a.m_area, &e.m_area, sizeof(WaterArea)), 0);
        ExpectSameBox(a.m_bounds, e.m_bounds);
        EXPECT_EQ(a.m_valid, e.m_valid);
        EXPECT_EQ(a.m_indices, e.m_indices);
        ASSERT_EQ(a.m_vertices.size(), e.m_vertices.size());
        EXPECT_EQ(std::memcmp(a.m_vertices.data(), e.m_vertices.data(), a.m_vertices.size() * sizeof(WaterVertex)),
                  0);
    }
}

TEST(BuildWaterWorkerTest, OneRecordPerAreaInOrder)
{
    const std::vector<WaterArea> areas = ThreeAreas();
    const std::vector<WaterAreaMesh> meshes = {Mesh(0, 0), Mesh(512, 0, 3), Mesh(0, 1024)};
    const int32_t pooled = PatchesInPool();
    auto result = RunWorker(BuildWaterMainResultData::Create(areas, meshes));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->m_patches.size(), areas.size());
    for (size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(i);
        const BuiltWaterPatch& record = result->m_patches[i];
        EXPECT_EQ(std::memcmp(&record.m_area, &areas[i], sizeof(WaterArea)), 0);
        EXPECT_EQ(record.m_valid, 1);
        ExpectSameBox(record.m_bounds, WaterPatch(areas[i]).GetLocalBounds());
        EXPECT_TRUE(record.m_bounds.IsValid());
        EXPECT_EQ(record.m_indices, meshes[i].m_indices);
        ASSERT_EQ(record.m_vertices.size(), meshes[i].m_vertices.size());
        EXPECT_EQ(std::memcmp(record.m_vertices.data(), meshes[i].m_vertices.data(),
                              record.m_vertices.size() * sizeof(WaterVertex)),
                  0);
    }
    // The temporary patches are gone, their slots back in the pool.
    EXPECT_EQ(PatchesInPool(), pooled);

    // Without meshes the records carry no geometry.
    result = RunWorker(BuildWaterMainResultData::Create(areas));
    ASSERT_EQ(result->m_patches.size(), 3u);
    EXPECT_TRUE(result->m_patches[1].m_indices.empty());
    EXPECT_TRUE(result->m_patches[1].m_vertices.empty());
    EXPECT_EQ(result->m_patches[1].m_valid, 1);
}

TEST(BuildWaterWorkerTest, EmptyInputsGiveEmptyResults)
{
    // No request: the result is emptied.
    auto worker = BuildWaterWorker::Create();
    EXPECT_EQ(worker->GetPriority(), 40);
    worker->m_result = BuildWaterWorkerResultData::Create();
    EXPECT_EQ(worker->Run(), DataStatus::READY);
    EXPECT_EQ(worker->m_result, nullptr);

    // No area list, or an empty one: a result without records.
    for (auto request : {BuildWaterMainResultData::Create(), BuildWaterMainResultData::Create({})}) {
        auto result = RunWorker(request);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->m_patches.empty());
    }

    // A record nobody filled has the empty box and the default area.
    const BuiltWaterPatch record;
    EXPECT_FALSE(record.m_bounds.IsValid());
    EXPECT_EQ(record.m_area.rotation.w, 1.0f);
    EXPECT_EQ(record.m_valid, 0);
}

// The request holds its own copy of the areas: the creator's list may
// change, or go away, while a worker runs.
TEST(BuildWaterWorkerTest, RequestOwnsItsAreas)
{
    std::vector<WaterArea> areas = ThreeAreas();
    const std::vector<WaterArea> snapshot = areas;
    std::vector<WaterAreaMesh> meshes = {Mesh(0, 0), Mesh(0, 0), Mesh(0, 0)};
    auto request = BuildWaterMainResultData::Create(areas, meshes);
    areas[0].x = -1.0f;
    areas.push_back(Area(0.0f, 0.0f, 64, 0.0f, 1));
    meshes[0].m_indices.clear();
    auto result = RunWorker(request);
    ASSERT_EQ(result->m_patches.size(), 3u);
    for (size_t i = 0; i < snapshot.size(); ++i) {
        EXPECT_EQ(std::memcmp(&result->m_patches[i].m_area, &snapshot[i], sizeof(WaterArea)), 0);
    }
    EXPECT_EQ(result->m_patches[0].m_indices.size(), 6u);

    // Meshes that do not match the areas one for one are not taken.
    request->SetAreas(snapshot, {Mesh(0, 0)});
    EXPECT_EQ(request->m_meshes, nullptr);
    result = RunWorker(request);
    ASSERT_EQ(result->m_patches.size(), 3u);
    EXPECT_TRUE(result->m_patches[0].m_indices.empty());
}

TEST(BuildWaterWorkerTest, FullPatchPoolGivesTheSameResult)
{
    auto request = BuildWaterMainResultData::Create(ThreeAreas(), {Mesh(0, 0), Mesh(0, 0, 2), Mesh(512, 512)});
    auto expected = RunWorker(request, false);
    std::vector<vmk::shared_ptr<WaterPatch>> held;
    while (PatchesInPool() < WATER_PATCH_POOL_CAPACITY) {
        held.push_back(CreateWaterPatch(Area(0.0f, 0.0f, 512, 0.0f, 1)));
    }
    auto overflowed = RunWorker(request);
    ExpectSameRecords(*overflowed, *expected);
    held.clear();
    EXPECT_EQ(PatchesInPool(), 0);
}

// Workers on several threads at once over one request (read only by all)
// build the same records.
TEST(BuildWaterThreadsTest, WorkersSharingARequestBuildTheSame)
{
    std::vector<WaterArea> areas;
    std::vector<WaterAreaMesh> meshes;
    for (int i = 0; i < 12; ++i) {
        areas.push_back(Area(float(i) * 700.0f, float(i) * 300.0f, 512 + 128 * i, 0.3f * float(i), 50 * i));
        meshes.push_back(Mesh(int16_t(i * 512), 0, 1 + i % 3));
    }
    auto request = BuildWaterMainResultData::Create(areas, meshes);
    auto expected = RunWorker(request, false);
    std::vector<vmk::shared_ptr<BuildWaterWorker>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(BuildWaterWorker::Create());
        workers.back()->m_request = request;
    }
    std::vector<std::thread> threads;
    for (auto& worker : workers) {
        threads.emplace_back([&worker] { worker->Run(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (auto& worker : workers) {
        ExpectSameRecords(static_cast<const BuildWaterWorkerResultData&>(*worker->m_result), *expected);
    }
}

TEST(BuildWaterMainTest, PublishesItsInputAndPassesTheResultOn)
{
    auto empty = BuildWaterMain::Create(nullptr);
    EXPECT_EQ(empty->GetKind(), BuildWaterMain::KIND);
    EXPECT_EQ(empty->Process(nullptr, nullptr), DataStatus::MISSING);
    EXPECT_EQ(empty->GetRequest(), nullptr);

    auto input = BuildWaterMainResultData::Create(ThreeAreas());
    auto job = BuildWaterMain::Create(input, 12);
    EXPECT_EQ(job->GetPriority(), 12);
    EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);
    EXPECT_EQ(job->GetRequest().get(), input.get());
    EXPECT_EQ(job->GetResult().get(), input.get());
    // Asked again, it answers the same.
    EXPECT_EQ(job->Process(nullptr, nullptr), DataStatus::READY);

    auto worker = job->CreateWorker();
    EXPECT_EQ(worker->GetPriority(), BuildWaterWorker::PRIORITY);
    EXPECT_EQ(worker->m_request, nullptr);
    EXPECT_EQ(worker->m_result, nullptr);
    worker->m_request = job->GetRequest();
    worker->Run();
    vmk::shared_ptr<AssetBuilderData> result = worker->m_result;

    // Cancelling sets the flag only: the worker's result passes on as it is.
    job->Cancel();
    EXPECT_TRUE(job->IsCancelled());
    EXPECT_EQ(job->OnWorkerResult(result).get(), result.get());
    EXPECT_EQ(static_cast<const BuildWaterWorkerResultData&>(*result).m_patches.size(), 3u);
    EXPECT_EQ(job->GetResult().get(), input.get());
}

std::vector<std::string>& WaterWarnings()
{
    static std::vector<std::string> s_messages;
    return s_messages;
}

// On the headless driver: what the worker makes stays off the GPU, and the
// main thread's patch of a record is drawn through its water entity.
class BuildWaterDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fixture = std::make_unique<render_testing::RenderFixture>(4.0f);
        if (s_fixture->m_initialised) {
            s_fixture->Context().Lock();
            s_caches = std::make_unique<zun::RenderStateCaches>(8, 8, 8);
            s_registry = std::make_unique<graphics::ShaderGeneratorRegistry>();
            graphics::RegisterEngineShaderGenerators(*s_registry);
        }
    }
    static void TearDownTestSuite()
    {
        s_registry.reset();
        if (s_fixture->m_initialised) {
            s_caches.reset();
            s_fixture->Context().Unlock();
        }
        s_fixture.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised) << "no render device";
        WaterWarnings().clear();
        m_previousSink =
            graphics::g_waterWarnings.SetSink([](const char* message) { WaterWarnings().emplace_back(message); });
    }
    void TearDown() override { graphics::g_waterWarnings.SetSink(m_previousSink); }

    static inline std::unique_ptr<render_testing::RenderFixture> s_fixture;
    static inline std::unique_ptr<zun::RenderStateCaches> s_caches;
    static inline std::unique_ptr<graphics::ShaderGeneratorRegistry> s_registry;
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(BuildWaterDrawTest, WorkerPatchesCreateNoGPUObjects)
{
    const uint64_t gpuBytes = RenderDevice::Instance().GetTotalGPUMemory();
    auto result = RunWorker(BuildWaterMainResultData::Create(ThreeAreas(), {Mesh(0, 0), Mesh(0, 0, 4), Mesh(0, 0)}));
    EXPECT_EQ(RenderDevice::Instance().GetTotalGPUMemory(), gpuBytes);
    EXPECT_TRUE(WaterWarnings().empty()) << "nothing tried to upload on the worker";
    EXPECT_EQ(PatchesInPool(), 0);

    // On the main thread a record becomes an uploaded patch, taking its
    // geometry.
    BuiltWaterPatch& record = result->m_patches[1];
    vmk::shared_ptr<WaterPatch> patch = CreateWaterPatch(record);
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(patch->HasBuffers());
    EXPECT_EQ(patch->GetIndexCount(), 24u);
    EXPECT_TRUE(record.m_indices.empty());
    EXPECT_TRUE(record.m_vertices.empty());
    EXPECT_GT(RenderDevice::Instance().GetTotalGPUMemory(), gpuBytes);
    ExpectSameBox(patch->GetLocalBounds(), record.m_bounds);
    EXPECT_EQ(PatchesInPool(), 1);
    patch = nullptr;
    EXPECT_EQ(RenderDevice::Instance().GetTotalGPUMemory(), gpuBytes);

    // A record that is not valid gives no patch.
    record.m_valid = 0;
    EXPECT_EQ(CreateWaterPatch(record), nullptr);
}

TEST_F(BuildWaterDrawTest, WaterEntityQueuesItsPatch)
{
    using namespace graphics;
    ShaderCache cache(*s_registry);
    RendererSet renderers(s_fixture->Context(), cache);
    SceneEffects effects;
    effects_testing::ViewTransformsEffect viewTransforms;
    effects.SetEnabledDefines({EffectDefine::VIEW_TRANSFORMS});
    effects.RegisterEffect(EffectDefine::VIEW_TRANSFORMS, &viewTransforms);
    SceneRenderPass passes[SCENE_RENDER_PASS_NTYPES];
    for (uint32_t type = 0; type < SCENE_RENDER_PASS_NTYPES; ++type) {
        passes[type].type = type;
    }
    SceneViewData view;
    view.viewKindFlags = forwardLightingPass;
    view.renderPasses.push_back(&passes[RENDER_PASS_MAIN]);
    view.renderPasses.push_back(&passes[RENDER_PASS_WATER_ONLY]);
    SceneRenderQueues queues;
    WaterPatchRenderer renderer;
    SceneRenderContext context;
    context.m_pQueues = &queues;
    context.m_pRenderers = &renderers;
    context.m_pViewData = &view;
    context.m_pEffects = &effects;

    auto result = RunWorker(BuildWaterMainResultData::Create({Area(512.0f, 512.0f, 1024, 0.0f, 300)}, {Mesh(0, 0, 2)}));
    auto water = Water::Create(new GraphNode(0), nullptr, 0);
    // Without its patch the entity queues nothing.
    water->Render(context);
    EXPECT_EQ(queues.GetTotalSize(), 0u);

    vmk::shared_ptr<WaterPatch> patch = CreateWaterPatch(result->m_patches[0]);
    patch->GetMaterial().SetViewMask(forwardLightingPass);
    patch->SetRenderer(&renderer);
    water->SetPatch(patch);
    patch = nullptr;
    Matrix4x4 placed = Matrix4x4::Identity();
    placed.m[3][0] = 4096.0f;
    placed.m[3][1] = 7.0f;
    water->Update({}, 2.0f, placed);
    water->Render(context);
    for (uint32_t pass : {RENDER_PASS_MAIN, RENDER_PASS_WATER_ONLY}) {
        SCOPED_TRACE(pass);
        const RenderQueue& queue = queues.GetQueue(pass, WaterPatch::QUEUE_WATER);
        ASSERT_EQ(queue.GetSize(), 1u);
        EXPECT_EQ(queue.GetEntries()[0].pDrawable, water->GetPatch());
        const auto* pItem = static_cast<const WaterRenderItem*>(queue.GetEntries()[0].pItem);
        EXPECT_EQ(pItem->GetModelMatrix().m[3][0], 4096.0f + WaterPatch::POSITION_OFFSET);
        EXPECT_EQ(pItem->GetModelMatrix().m[3][1], 7.0f);
    }
    EXPECT_EQ(queues.GetTotalSize(), 2u);
    queues.ClearAll();

    // The entity's patch goes back to the pool with the entity.
    EXPECT_EQ(PatchesInPool(), 1);
    water = nullptr;
    EXPECT_EQ(PatchesInPool(), 0);
    effects.UnregisterEffect(EffectDefine::VIEW_TRANSFORMS);
}

} // namespace
} // namespace zun::game
