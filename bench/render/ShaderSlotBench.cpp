// The per-frame cost of the engine's shader slots and cache on a warm scene:
// a slot whose defines did not change, against the two 64-bit compares and
// pointer copy a hand-written check would do; and a request for a known key
// (hashing the request, finding it and confirming its fields, handing out a
// shared handle), against std::unordered_map finding a record by the same
// 64-bit hash, confirming the same fields and copying the same handle (and,
// as a lower bound beside it, the find alone). 256 keys share one program, as a scene's
// many vertex layouts do.

#include "bench/support/OffscreenRenderDevice.h"
#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/materials/shaders/tests/CacheTestGenerators.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/VertexDeclaration.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::graphics::cache_testing;

constexpr size_t KEY_COUNT = 256;

// A device on a small offscreen window and a cache holding KEY_COUNT keys
// of one program.
class WarmCache {
public:
    WarmCache() : m_target(64, 64)
    {
        if (!m_target.IsReady()) {
            return;
        }
        RegisterCacheTestTypes(m_registry);
        m_cache = std::make_unique<ShaderCache>(m_registry);
        // Declarations that differ only in their element name hashes: keys of
        // their own, one shared program.
        for (size_t i = 0; i < KEY_COUNT; ++i) {
            std::array<VertexElementDesc, 2> elements = {CACHE_TEST_VERTEX[0], CACHE_TEST_VERTEX[1]};
            elements[1].m_NameHash = static_cast<uint32_t>(1000 + i);
            m_declarations.push_back(std::make_unique<VertexDeclaration>());
            m_declarations.back()->Init(elements.data(), 2);
            m_cache->GetShader(COLOURED_TYPE, m_effects, DEFINES, *m_declarations.back(), 0, 4);
        }
        m_ready = m_cache->GetCreatedCount() == 1 && m_cache->GetShader(COLOURED_TYPE, m_effects, DEFINES,
                                                                          *m_declarations[0], 0, 4)->IsReady();
    }
    ~WarmCache() { m_cache = nullptr; }

    // Made on first use and released by main after the runs: a function-local
    // static would outlive the main thread's thread-local render state, which
    // the device's shutdown still reads.
    static WarmCache& Instance()
    {
        if (!Holder()) {
            Holder() = std::make_unique<WarmCache>();
        }
        return *Holder();
    }

    static void Release() { Holder().reset(); }

    static std::unique_ptr<WarmCache>& Holder()
    {
        static std::unique_ptr<WarmCache> s_cache;
        return s_cache;
    }

    inline static const EffectDefines DEFINES{EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR};

    bench_support::OffscreenRenderDevice m_target;
    bool m_ready = false;
    RenderStateCaches m_caches;
    ShaderGeneratorRegistry m_registry;
    EffectManager m_effects;
    std::vector<std::unique_ptr<VertexDeclaration>> m_declarations;
    std::unique_ptr<ShaderCache> m_cache;
};

void SlotUnchanged_Ours(benchmark::State& state)
{
    WarmCache& warm = WarmCache::Instance();
    if (!warm.m_ready) {
        state.SkipWithError("no device");
        return;
    }
    ShaderSlot slot;
    slot.SetEffectiveDefines(WarmCache::DEFINES);
    const VertexDeclaration& declaration = *warm.m_declarations[7];
    slot.GetReadyShader(warm.m_effects, *warm.m_cache, COLOURED_TYPE, declaration, 4, SHADER_COMPILE_THREADED_ASYNC);
    for (auto _ : state) {
        slot.GetReadyShader(warm.m_effects, *warm.m_cache, COLOURED_TYPE, declaration, 4,
                            SHADER_COMPILE_THREADED_ASYNC);
        benchmark::DoNotOptimize(slot.GetShader().get());
    }
}

// What a slot would do by hand: compare both define words, copy the pointer.
void SlotUnchanged_Compare(benchmark::State& state)
{
    WarmCache& warm = WarmCache::Instance();
    if (!warm.m_ready) {
        state.SkipWithError("no device");
        return;
    }
    Shader* pShader =
        warm.m_cache->GetShader(COLOURED_TYPE, warm.m_effects, WarmCache::DEFINES, *warm.m_declarations[7], 0, 4).get();
    uint64_t fetched[2] = {WarmCache::DEFINES.GetWord(0), WarmCache::DEFINES.GetWord(1)};
    uint64_t effective[2] = {fetched[0], fetched[1]};
    Shader* pOut = nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(effective);
        if (fetched[0] == effective[0] && fetched[1] == effective[1]) {
            pOut = pShader;
        }
        benchmark::DoNotOptimize(pOut);
    }
}

void CacheHit_Ours(benchmark::State& state)
{
    WarmCache& warm = WarmCache::Instance();
    if (!warm.m_ready) {
        state.SkipWithError("no device");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<Shader> shader = warm.m_cache->GetShader(COLOURED_TYPE, warm.m_effects, WarmCache::DEFINES,
                                                                 *warm.m_declarations[i], 0, 4);
        benchmark::DoNotOptimize(shader.get());
        i = (i + 1) % KEY_COUNT;
    }
}

// The same work done with std::unordered_map: the request's 64-bit hash
// finds a record holding the request's fields, which are confirmed, and the
// handle is copied out.
struct MapRecord {
    ShaderCacheKey m_key;
    std::shared_ptr<Shader> m_shader;
};

std::unordered_map<uint64_t, MapRecord> MakeMap(WarmCache& warm)
{
    std::unordered_map<uint64_t, MapRecord> map;
    for (const auto& pDeclaration : warm.m_declarations) {
        const uint64_t hash = ShaderCacheKey::Hash(COLOURED_TYPE, WarmCache::DEFINES, pDeclaration->GetHash());
        map.emplace(hash, MapRecord{ShaderCacheKey(COLOURED_TYPE, WarmCache::DEFINES, *pDeclaration, hash),
                                    warm.m_cache->GetShader(COLOURED_TYPE, warm.m_effects, WarmCache::DEFINES,
                                                            *pDeclaration, 0, 4)});
    }
    return map;
}

void CacheHit_UnorderedMap(benchmark::State& state)
{
    WarmCache& warm = WarmCache::Instance();
    if (!warm.m_ready) {
        state.SkipWithError("no device");
        return;
    }
    const std::unordered_map<uint64_t, MapRecord> map = MakeMap(warm);
    size_t i = 0;
    for (auto _ : state) {
        const VertexDeclaration& declaration = *warm.m_declarations[i];
        const auto found = map.find(ShaderCacheKey::Hash(COLOURED_TYPE, WarmCache::DEFINES, declaration.GetHash()));
        if (found == map.end() || !found->second.m_key.Matches(COLOURED_TYPE, WarmCache::DEFINES, declaration)) {
            state.SkipWithError("missing key");
            break;
        }
        std::shared_ptr<Shader> shader = found->second.m_shader;
        benchmark::DoNotOptimize(shader.get());
        i = (i + 1) % KEY_COUNT;
    }
}

// A lower bound, not the goal: the find alone, trusting the 64-bit hash.
void CacheHit_UnorderedMapUnconfirmed(benchmark::State& state)
{
    WarmCache& warm = WarmCache::Instance();
    if (!warm.m_ready) {
        state.SkipWithError("no device");
        return;
    }
    const std::unordered_map<uint64_t, MapRecord> map = MakeMap(warm);
    size_t i = 0;
    for (auto _ : state) {
        const auto found =
            map.find(ShaderCacheKey::Hash(COLOURED_TYPE, WarmCache::DEFINES, warm.m_declarations[i]->GetHash()));
        std::shared_ptr<Shader> shader = found->second.m_shader;
        benchmark::DoNotOptimize(shader.get());
        i = (i + 1) % KEY_COUNT;
    }
}

} // namespace

BENCHMARK(SlotUnchanged_Ours)->Name("ShaderSlotUnchanged/ours");
BENCHMARK(SlotUnchanged_Compare)->Name("ShaderSlotUnchanged/base:compare");
BENCHMARK(CacheHit_Ours)->Name("ShaderCacheHit/ours");
BENCHMARK(CacheHit_UnorderedMap)->Name("ShaderCacheHit/base:unordered_map");
BENCHMARK(CacheHit_UnorderedMapUnconfirmed)->Name("ShaderCacheHitUnconfirmed/base:unordered_map");

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    WarmCache::Release();
    benchmark::Shutdown();
    return 0;
}
