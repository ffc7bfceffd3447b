#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/Drawable.h"
#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/graphics/kestrel7/renderer/RenderItemPool.h"
#include "libs/graphics/kestrel7/renderer/RenderQueue.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/vmk/Assert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace zun::graphics {
namespace {

using render_testing::ReadPixel;
using render_testing::RenderFixture;

// The scene's renderer set and effects, which the queues only pass through to
// the drawables and items. The set's context is never drawn with: the items
// here draw through their log's device.
struct SceneParts {
    RenderContext context;
    ShaderGeneratorRegistry registry;
    ShaderCache shaderCache{registry};
    RendererSet renderers{context, shaderCache};
    SceneEffects effects;
};

// What the items drew, in order, and how many of them still live.
struct DrawLog {
    std::vector<int> drawn;
    int liveItems = 0;
    // When set, each item also draws its colour over the whole target.
    RenderFixture* pDevice = nullptr;
    CommonRenderStates* pStates = nullptr;
};

class ColourRenderer final : public KindRenderer {};

class ColourItem final : public RenderItem {
public:
    ColourItem(int id, const std::array<float, 4>& colour, DrawLog& log) : m_id(id), m_colour(colour), m_log(log)
    {
        ++m_log.liveItems;
    }
    ~ColourItem() override { --m_log.liveItems; }

    static RenderItemPool<ColourItem>& Pool()
    {
        static RenderItemPool<ColourItem> s_pool(4);
        return s_pool;
    }

    void Release() override { Pool().Release(this); }

    void Draw(RendererSet&, DrawCallState& drawCallState, const SceneViewData& view, uint32_t, SceneEffects&) override
    {
        m_log.drawn.push_back(m_id);
        if (m_log.pDevice == nullptr) {
            return;
        }
        const auto& c = m_colour;
        const VertexColourVertex triangle[3] = {
            {-1.0f, -1.0f, 0.0f, c[0], c[1], c[2], c[3]},
            {3.0f, -1.0f, 0.0f, c[0], c[1], c[2], c[3]},
            {-1.0f, 3.0f, 0.0f, c[0], c[1], c[2], c[3]},
        };
        VertexBuffer buffer;
        ASSERT_TRUE(buffer.Create(sizeof(triangle), 0, triangle));
        constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        RenderContext& context = m_log.pDevice->Context();
        ShaderProgram& program = BuiltInShaderLibrary::GetVertexColourProgram();
        program.Bind(context);
        program.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, identity);
        program.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, identity);
        drawCallState.GetRenderPipelineState().m_pShaderProgram = &program;
        Viewport viewport;
        viewport.m_X = view.pViewport->x;
        viewport.m_Y = view.pViewport->y;
        viewport.m_Width = view.pViewport->width;
        viewport.m_Height = view.pViewport->height;
        drawCallState.GetOutputMergerState().m_Viewports.assign(1, viewport);
        drawCallState.GetInputAssemblerState().SetVertexBuffer(&program.GetVertexDeclaration(), &buffer);
        EXPECT_TRUE(context.Draw(drawCallState, PRIMITIVE_TRIANGLES, 0, 3));
    }

    KindRenderer* GetRenderer(RendererSet&) override
    {
        static ColourRenderer s_renderer;
        return &s_renderer;
    }

private:
    int m_id;
    std::array<float, 4> m_colour;
    DrawLog& m_log;
};

// A drawable in the manner of the particle system: it takes part only in
// views its mask matches, draws in reflection and main colour passes, and
// queues one item per such pass into a fixed queue.
class ColourDrawable final : public Drawable {
public:
    ColourDrawable(int id, float depth, const std::array<float, 4>& colour, DrawLog& log)
        : Drawable(4), m_id(id), m_depth(depth), m_colour(colour), m_pLog(&log)
    {
    }

    void AddToRenderPass(SceneRenderQueues& queues, RendererSet&, const SceneViewData& view, SceneEffects&) override
    {
        if (!view.MatchesViewMask(viewMask)) {
            return;
        }
        for (const SceneRenderPass* pRenderPass : view.renderPasses) {
            ZUN_ASSERT(pRenderPass != nullptr);
            ZUN_ASSERT(pRenderPass->type < SCENE_RENDER_PASS_NTYPES);
            if (pRenderPass->type != RENDER_PASS_REFLECTION && pRenderPass->type != RENDER_PASS_MAIN) {
                continue;
            }
            RenderQueue& queue = queues.GetQueue(pRenderPass->type, queueIndex);
            const DrawableSortKey key = MakeDrawableSortKey(queue.GetKeyType(), 2, m_depth, 0, 0);
            queue.Append(key, ColourItem::Pool().Create(m_id, m_colour, *m_pLog), this);
        }
    }

    uint32_t viewMask = 0;
    uint32_t queueIndex = 2;

private:
    int m_id;
    float m_depth;
    std::array<float, 4> m_colour;
    DrawLog* m_pLog;
};

constexpr std::array<float, 4> RED = {1, 0, 0, 1};
constexpr std::array<float, 4> GREEN = {0, 1, 0, 1};
constexpr std::array<float, 4> BLUE = {0, 0, 1, 1};

TEST(RenderQueue, SortIsAscendingAndKeepsTheAppendOrderOfEqualKeys)
{
    DrawLog log;
    for (size_t count : {size_t(3), size_t(60), size_t(65), size_t(3000)}) {
        std::mt19937_64 random(count);
        RenderQueue queue(SORT_KEY_DEPTH_FAR_FIRST);
        std::vector<std::pair<uint64_t, int>> expected;
        for (size_t i = 0; i < count; ++i) {
            // Few distinct keys so that ties are common, spread over all bytes.
            uint64_t key = random() % 16;
            key = (key << 60) | (key << 28) | (key << 3) | (key & 1);
            auto* pItem = new ColourItem(static_cast<int>(i), RED, log);
            queue.Append(key, pItem, nullptr);
            expected.emplace_back(key, static_cast<int>(i));
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        queue.Sort();
        ASSERT_EQ(queue.GetSize(), count);
        for (size_t i = 0; i < count; ++i) {
            const RenderQueueEntry& entry = queue.GetEntries()[i];
            EXPECT_EQ(entry.key, expected[i].first) << "count " << count << " entry " << i;
        }
        // The items drawn in sorted order carry the ids the stable order gives.
        log.drawn.clear();
        SceneParts scene;
        DrawCallState state;
        SceneViewData view;
        for (const RenderQueueEntry& entry : queue.GetEntries()) {
            entry.pItem->Draw(scene.renderers, state, view, RENDER_PASS_MAIN, scene.effects);
        }
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(log.drawn[i], expected[i].second) << "count " << count << " entry " << i;
        }
        queue.Clear();
        EXPECT_TRUE(queue.IsEmpty());
        EXPECT_EQ(log.liveItems, 0) << "clearing releases every item";
    }
}

TEST(RenderQueue, ItemsBeyondThePoolComeFromTheHeapAndGoBackWhereTheyCameFrom)
{
    DrawLog log;
    RenderItemPool<ColourItem>& pool = ColourItem::Pool();
    ASSERT_EQ(pool.GetCapacity(), 4);
    std::vector<ColourItem*> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(pool.Create(i, RED, log));
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pool.IsPooled(items[i]));
    }
    EXPECT_FALSE(pool.IsPooled(items[4])) << "the fifth item comes from the heap";
    EXPECT_EQ(pool.GetNumPooled(), 4);

    items[4]->Release();
    EXPECT_EQ(pool.GetNumPooled(), 4);
    EXPECT_EQ(log.liveItems, 4);
    items[1]->Release();
    EXPECT_EQ(pool.GetNumPooled(), 3);
    EXPECT_EQ(log.liveItems, 3);
    // The freed slot is the next one handed out.
    ColourItem* pAgain = pool.Create(9, RED, log);
    EXPECT_EQ(pAgain, items[1]);
    for (ColourItem* pItem : {items[0], pAgain, items[2], items[3]}) {
        pItem->Release();
    }
    EXPECT_EQ(pool.GetNumPooled(), 0);
    EXPECT_EQ(log.liveItems, 0);
}

TEST(SceneViewData, GetRenderPassFindsTheFirstPassOfAType)
{
    SceneViewData view;
    for (uint32_t type = 0; type < SCENE_RENDER_PASS_NTYPES; ++type) {
        EXPECT_EQ(view.GetRenderPass(type), nullptr) << "a view without passes has none of type " << type;
    }
    SceneRenderPass shadow;
    shadow.type = RENDER_PASS_SHADOW_MAP;
    SceneRenderPass mainA;
    mainA.type = RENDER_PASS_MAIN;
    SceneRenderPass mainB;
    mainB.type = RENDER_PASS_MAIN;
    view.renderPasses = {&shadow, &mainA, &mainB};
    EXPECT_EQ(view.GetRenderPass(RENDER_PASS_SHADOW_MAP), &shadow);
    EXPECT_EQ(view.GetRenderPass(RENDER_PASS_MAIN), &mainA);
    EXPECT_EQ(view.GetRenderPass(RENDER_PASS_MINIMAP), nullptr);

    // The view depth of a world point is its z in view space.
    view.viewMatrix.m[0][2] = 0.5f;
    view.viewMatrix.m[3][2] = 10.0f;
    EXPECT_FLOAT_EQ(view.GetViewDepth(Vector3(4.0f, 100.0f, 7.0f)), 4.0f * 0.5f + 7.0f + 10.0f);
}

TEST(SceneViewDataDeathTest, ANullPassInTheListStops)
{
    SceneRenderPass minimap;
    minimap.type = RENDER_PASS_MINIMAP;
    SceneViewData view;
    view.renderPasses = {nullptr, &minimap};
    EXPECT_DEATH(view.GetRenderPass(RENDER_PASS_MINIMAP), "pRenderPass != nullptr");
}

TEST(SceneRenderQueuesDeathTest, APassTypeOrQueueIndexOfTenStops)
{
    SceneRenderQueues queues;
    EXPECT_DEATH(queues.GetQueue(SCENE_RENDER_PASS_NTYPES, 0), "renderPassType < SCENE_RENDER_PASS_NTYPES");
    EXPECT_DEATH(queues.GetQueue(0, SceneRenderQueues::QUEUES_PER_PASS), "queueIndex < QUEUES_PER_PASS");
}

TEST(SceneRenderQueues, EveryQueueStartsEmptyWithItsIndexKeyType)
{
    SceneRenderQueues queues;
    for (uint32_t type = 0; type < SCENE_RENDER_PASS_NTYPES; ++type) {
        for (uint32_t index = 0; index < SceneRenderQueues::QUEUES_PER_PASS; ++index) {
            EXPECT_EQ(queues.GetQueue(type, index).GetKeyType(), SceneRenderQueues::DefaultKeyType(index));
        }
    }
    EXPECT_EQ(queues.GetTotalSize(), 0u);
    // Every queue index is drawn exactly once per pass.
    std::array<uint32_t, SceneRenderQueues::QUEUES_PER_PASS> order = SceneRenderQueues::QUEUE_DRAW_ORDER;
    std::sort(order.begin(), order.end());
    for (uint32_t index = 0; index < SceneRenderQueues::QUEUES_PER_PASS; ++index) {
        EXPECT_EQ(order[index], index);
    }
}

class SceneQueueingTest : public ::testing::Test {
protected:
    SceneQueueingTest()
    {
        m_view.viewKindFlags = forwardLightingPass;
        m_view.pViewport = &m_viewport;
        m_main.type = RENDER_PASS_MAIN;
        m_reflection.type = RENDER_PASS_REFLECTION;
        m_shadow.type = RENDER_PASS_SHADOW_MAP;
    }
    ~SceneQueueingTest() override { m_queues.ClearAll(); }

    void QueueAll(std::initializer_list<ColourDrawable*> drawables)
    {
        for (ColourDrawable* pDrawable : drawables) {
            pDrawable->AddToRenderPass(m_queues, m_scene.renderers, m_view, m_scene.effects);
        }
    }

    DrawLog m_log;
    SceneViewport m_viewport{0, 0, 64, 32};
    SceneViewData m_view;
    SceneRenderPass m_main;
    SceneRenderPass m_reflection;
    SceneRenderPass m_shadow;
    SceneRenderQueues m_queues;
    SceneParts m_scene;
};

TEST_F(SceneQueueingTest, ViewsWithoutPassesOrOutsideTheMaskQueueNothing)
{
    ColourDrawable drawable(1, 10.0f, RED, m_log);
    drawable.viewMask = forwardLightingPass;
    QueueAll({&drawable});
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "a view without passes";

    m_view.renderPasses = {&m_main};
    ColourDrawable unmasked(2, 10.0f, RED, m_log);
    QueueAll({&unmasked});
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "a drawable whose view mask is still zero";

    drawable.viewMask = shadowMapPass;
    QueueAll({&drawable});
    EXPECT_EQ(m_queues.GetTotalSize(), 0u) << "a mask that shares no bit with the view's kinds";
}

TEST_F(SceneQueueingTest, EachPassEntryGetsItsOwnEntryWithTheQueuesKeyType)
{
    ColourDrawable drawable(1, 10.0f, RED, m_log);
    drawable.viewMask = forwardLightingPass;
    m_view.renderPasses = {&m_shadow, &m_main, &m_reflection, &m_main};
    QueueAll({&drawable});
    const RenderQueue& mainQueue = m_queues.GetQueue(RENDER_PASS_MAIN, 2);
    ASSERT_EQ(mainQueue.GetSize(), 2u) << "two passes of one type queue twice";
    EXPECT_EQ(m_queues.GetQueue(RENDER_PASS_REFLECTION, 2).GetSize(), 1u);
    EXPECT_EQ(m_queues.GetTotalSize(), 3u) << "the shadow pass is skipped";
    const RenderQueueEntry& entry = mainQueue.GetEntries()[0];
    EXPECT_EQ(entry.pDrawable, static_cast<Drawable*>(&drawable));
    EXPECT_EQ(entry.key, MakeDrawableSortKey(mainQueue.GetKeyType(), 2, 10.0f, 0, 0));
    EXPECT_EQ(m_log.liveItems, 3);
    m_queues.ClearAll();
    EXPECT_EQ(m_log.liveItems, 0);
}

TEST(Drawable, CopiesKeepTheDrawFlagsButNotTheScenesBookkeeping)
{
    DrawLog log;
    ColourDrawable original(1, 1.0f, RED, log);
    original.SetDrawFlags(0x1B);
    original.GetSceneBookkeeping() = {1, 2, 3, 4, 5};
    ColourDrawable copy(original);
    EXPECT_EQ(copy.GetDrawFlags(), 0x1B);
    for (uint64_t word : copy.GetSceneBookkeeping()) {
        EXPECT_EQ(word, 0u);
    }
    ColourDrawable moved(std::move(copy));
    for (uint64_t word : moved.GetSceneBookkeeping()) {
        EXPECT_EQ(word, 0u);
    }
    moved.GetSceneBookkeeping()[0] = 7;
    moved = original;
    EXPECT_EQ(moved.GetSceneBookkeeping()[0], 7u) << "assignment leaves the bookkeeping of the target";
}

// The scene draws the main pass on the device: blended items farthest first,
// so the nearest item's colour ends on top, after the opaque queue.
TEST_F(SceneQueueingTest, DrawingAPassOnTheDeviceRunsItsQueuesSortedAndReleasesTheItems)
{
    RenderFixture device;
    ASSERT_TRUE(device.m_initialised);
    RenderContext& context = device.Context();
    context.Lock();
    auto caches = std::make_unique<RenderStateCaches>(8, 8, 8);
    auto library = std::make_unique<BuiltInShaderLibrary>();
    ASSERT_TRUE(context.BeginFrame());
    m_log.pDevice = &device;

    ColourDrawable nearDrawable(1, 5.0f, GREEN, m_log);
    ColourDrawable farDrawable(2, 500.0f, BLUE, m_log);
    ColourDrawable beyondDrawable(3, 5e9f, RED, m_log);
    ColourDrawable opaque(4, 1.0f, RED, m_log);
    for (ColourDrawable* pDrawable : {&nearDrawable, &farDrawable, &beyondDrawable, &opaque}) {
        pDrawable->viewMask = forwardLightingPass;
    }
    opaque.queueIndex = 0;
    m_view.renderPasses = {&m_main};
    QueueAll({&nearDrawable, &opaque, &beyondDrawable, &farDrawable});

    DrawCallState state;
    state.GetRenderPipelineState().m_pDepthStencilState =
        &device.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    RasterStateDesc noCulling;
    noCulling.m_CullMode = 0;
    RasterState raster(noCulling);
    state.GetRenderPipelineState().m_pRasterState = &raster;
    m_queues.DrawPass(RENDER_PASS_MAIN, RENDER_PASS_MAIN, m_scene.renderers, state, m_view, m_scene.effects);

    EXPECT_EQ(m_log.drawn, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(ReadPixel(2, 2), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(m_queues.GetTotalSize(), 0u);
    EXPECT_EQ(m_log.liveItems, 0);

    context.SetRenderTargets(nullptr);
    context.EndFrame();
    library = nullptr;
    context.Unlock();
}

} // namespace
} // namespace zun::graphics
