// Queueing a frame of geometry batch instances: 2,000 instances of one model
// into a view of three passes (shadow map, opaque, main), each instance
// choosing its defines, polling its slot's shader and appending a pooled
// render item with its sort key, then the queues given back; against a
// plain loop that packs the same 6,000 keys into a reserved vector. The
// counter "allocs/frame" is what the engine heap saw in one steady frame.
// The shaders are small stand-ins compiled once on Mesa before timing.

#include "bench/support/OffscreenRenderDevice.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/heap/HeapInterface.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;

constexpr int32_t INSTANCES = 2000;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "GeometryQueueBench: %s\n", what);
        std::abort();
    }
}

// One stage text for every define set: a position-only program over the
// batch's vertex layout.
class PlainGenerator final : public ShaderGenerator {
public:
    explicit PlainGenerator(uint32_t stage)
        : ShaderGenerator(EffectDefines(), EffectDefines::FromWords(~uint64_t(0), ~uint64_t(0)))
        , m_stage(stage)
    {
    }
    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        ShaderSourceStream text =
            BeginSource(m_stage, m_stage == SHADER_STAGE_VERTEX ? VERTEX_PRECISIONS : PIXEL_PRECISIONS, defines);
        if (m_stage == SHADER_STAGE_VERTEX) {
            text << "attribute vec4 aVertexPosition_BoneLabel;\n"
                    "void main() { gl_Position = vec4(aVertexPosition_BoneLabel.xyz, 1.0); }\n";
        } else {
            text << "void main() { gl_FragColor = vec4(1.0); }\n";
        }
        return text.GetText();
    }

private:
    uint32_t m_stage;
};

// A headless device, the shader cache, one model with 2,000 instances of one
// batch, and a view of three passes; every slot's shader compiled.
class QueueScene {
public:
    QueueScene()
    {
        Require(m_target.IsReady(), "no render context");

        for (const ShaderType type : {ShaderType::MODEL_GEOMETRY, ShaderType::MODEL_GEOMETRY_DEPTH,
                                      ShaderType::MODEL_GEOMETRY_SHADOW}) {
            m_registry.Register(type, std::make_unique<PlainGenerator>(SHADER_STAGE_VERTEX),
                                std::make_unique<PlainGenerator>(SHADER_STAGE_PIXEL));
        }
        m_cache = std::make_unique<ShaderCache>(m_registry);
        m_renderers = std::make_unique<RendererSet>(Context(), *m_cache);

        testcontent::GeometryBodyDesc body;
        body.lods.emplace_back();
        for (uint16_t index : {0, 1, 2, 2, 1, 3}) {
            body.lods[0].push_back(index);
        }
        for (int corner = 0; corner < 4; ++corner) {
            testcontent::GeometryVertexDesc vertex;
            vertex.position = {static_cast<int16_t>((corner & 1) * 10), static_cast<int16_t>((corner >> 1) * 10),
                               100};
            body.vertices.push_back(vertex);
        }
        body.faceColours = {1, 1};
        auto first = GeometryBatchInstance::Create(&m_model, 1);
        const testcontent::Bytes bytes = testcontent::WriteGeometryBody(body);
        CheckedPacket packet(bytes.data(), bytes.size());
        Require(first->GetBatch().Decode(packet, testcontent::GeometryBodyFlags(body)) ==
                    GeometryBatch::DecodeStatus::OK,
                "the batch was refused");
        first->GetBatch().CalculateBounds();
        first->InitialisePart(-1, 1, -1);
        first->SetupShaderSlots(false, 2);
        for (int32_t i = 1; i < INSTANCES; ++i) {
            m_instances.push_back(GeometryBatchInstance::CreateCopy(*first, &m_model, true));
        }
        m_instances.push_back(std::move(first));

        for (const uint32_t type : {RENDER_PASS_SHADOW_MAP, RENDER_PASS_OPAQUE, RENDER_PASS_MAIN}) {
            SceneRenderPass pass;
            pass.type = type;
            m_passes.push_back(pass);
        }
        for (const SceneRenderPass& pass : m_passes) {
            m_sceneView.renderPasses.push_back(&pass);
        }
        m_sceneView.viewKindFlags = 0xFFFFFFFFu;
        m_sceneView.viewMatrix = Matrix4x4::Identity();

        // The first frame fetches and compiles; wait for every program.
        QueueFrame();
        for (const auto& instance : m_instances) {
            for (const uint32_t pass : {0u, 3u, 4u}) {
                const auto& pShader = instance->GetRenderMaterial().GetShaderSlot(pass).GetShader();
                Require(pShader != nullptr, "a slot has no shader");
                pShader->WaitForCompile();
                pShader->PollReady(m_effects);
            }
        }
        m_queues.ClearAll();
        QueueFrame();
        m_queues.ClearAll();
    }
    ~QueueScene()
    {
        m_queues.ClearAll();
        m_instances.clear();
        m_renderers = nullptr;
        m_cache = nullptr;
    }

    RenderContext& Context() { return m_target.Context(); }

    void QueueFrame()
    {
        for (size_t i = 0; i < m_instances.size(); ++i) {
            m_instances[i]->AddToRenderPasses(m_queues, *m_renderers, m_sceneView, m_effects, nullptr,
                                              static_cast<uint8_t>(i));
        }
    }
    SceneRenderQueues& Queues() { return m_queues; }
    const std::vector<vmk::unique_ptr<GeometryBatchInstance>>& Instances() const { return m_instances; }

private:
    bench_support::OffscreenRenderDevice m_target{64, 64};
    ShaderGeneratorRegistry m_registry;
    std::unique_ptr<ShaderCache> m_cache;
    std::unique_ptr<RendererSet> m_renderers;
    SceneEffects m_effects;
    Model m_model;
    std::vector<vmk::unique_ptr<GeometryBatchInstance>> m_instances;
    std::vector<SceneRenderPass> m_passes;
    SceneViewData m_sceneView;
    SceneRenderQueues m_queues;
};

void QueueOurs(benchmark::State& state)
{
    // Made per run: a device kept until the process exits would outlive
    // the thread-local state it releases.
    QueueScene scene;
    const int64_t allocations = testing_support::CountHeapAllocations([&] {
        scene.QueueFrame();
        scene.Queues().ClearAll();
    });
    for (auto _ : state) {
        scene.QueueFrame();
        benchmark::DoNotOptimize(scene.Queues().GetTotalSize());
        scene.Queues().ClearAll();
    }
    state.counters["allocs/frame"] = static_cast<double>(allocations);
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}

// The same keys (tag 2, the instance's depth and sequence, the slot's
// shader id) for the three passes, packed into a reserved vector of
// (key, item, drawable) entries.
void QueuePlainKeys(benchmark::State& state)
{
    // Made per run: a device kept until the process exits would outlive
    // the thread-local state it releases.
    QueueScene scene;
    struct Entry {
        uint64_t key;
        void* pItem;
        void* pDrawable;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(INSTANCES) * 3);
    const auto& instances = scene.Instances();
    for (auto _ : state) {
        for (size_t i = 0; i < instances.size(); ++i) {
            GeometryBatchInstance& instance = *instances[i];
            const float depth = 100.0f + static_cast<float>(i & 7);
            for (const uint32_t pass : {0u, 3u, 4u}) {
                const uint16_t shader = instance.GetRenderMaterial().GetShaderSlot(pass).GetShader()->GetId();
                const uint8_t sequence = pass == 4 ? static_cast<uint8_t>(16 + std::min<size_t>(i & 0xFF, 15)) : 1;
                entries.push_back({MakeDrawableSortKey(SORT_KEY_TAG_SHADER_NEAR_FIRST, 2, depth, sequence, shader),
                                   &instance, &instance});
            }
        }
        benchmark::DoNotOptimize(entries.data());
        entries.clear();
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}

BENCHMARK(QueueOurs)->Name("GeometryQueue2000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(QueuePlainKeys)->Name("GeometryQueue2000/base:plain-keys")->Unit(benchmark::kMicrosecond);

} // namespace
