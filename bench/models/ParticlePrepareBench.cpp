// Preparing a particle system of 10,000 particles in 40 emitters for drawing
// (the depth pass, the back-to-front sort of each emitter and the vertex
// fill), against std::sort of the same depths plus a memcpy of the same
// vertex bytes. Both start every iteration from the same unsorted particles.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/graphics/kestrel7/particles/ParticleVertexFill.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace zun::graphics;

constexpr int32_t EMITTERS = 40;
constexpr int32_t PARTICLES_PER_EMITTER = 250;
constexpr int32_t PARTICLES = EMITTERS * PARTICLES_PER_EMITTER;

struct ParticleScene {
    ParticleScene()
    {
        manager.SetEmitterDefinitions({ParticleEmitterDefinition{}});
        manager.SetEffectorDefinitions({ParticleEffectorDefinition{}});
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
        for (int32_t e = 0; e < EMITTERS; ++e) {
            sources.push_back(ModelParticleSource::CreateEmitter(0, {}, {}, {}));
            system.UpdateEmitter(materials, sources.back(), {}, {}, {}, false, false);
            std::vector<Particle> particles(PARTICLES_PER_EMITTER);
            for (Particle& particle : particles) {
                particle.m_position = {coordinate(random), coordinate(random), coordinate(random) + 1000.0f};
                particle.m_size = 8.0f;
                particle.m_colour = 0xFF8040C0u;
            }
            original.push_back(particles);
        }
        view.m[3][2] = -10.0f;
    }

    void Restore()
    {
        for (int32_t e = 0; e < EMITTERS; ++e) {
            system.GetEmitters()[e].GetParticles().assign(original[e].begin(), original[e].end());
        }
    }

    MaterialSettingsTable materials;
    ParticleManager manager;
    ParticleSystem system{manager};
    std::vector<vmk::shared_ptr<ModelParticleSource>> sources;
    std::vector<std::vector<Particle>> original;
    zun::Matrix4x4 view = zun::Matrix4x4::Identity();
};

void PrepareOurs(benchmark::State& state)
{
    ParticleScene scene;
    ParticleVertexFill fill;
    size_t vertices = 0;
    const ParticleVertexFill::BatchFn draw = [&](int32_t count, const ParticleVertex* data) {
        benchmark::DoNotOptimize(data);
        vertices += size_t(count) * 4;
    };
    for (auto _ : state) {
        scene.Restore();
        if (!scene.system.PrepareParticles(scene.view)) {
            std::fprintf(stderr, "ParticlePrepareBench: nothing to draw\n");
            std::abort();
        }
        fill.Fill(scene.system, draw);
    }
    benchmark::DoNotOptimize(vertices);
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}

// The same restore, a sort of the same depths per emitter and a copy of the
// same vertex bytes.
void PrepareSortAndCopy(benchmark::State& state)
{
    ParticleScene scene;
    std::vector<float> depths(PARTICLES_PER_EMITTER);
    const std::vector<ParticleVertex> source(size_t(PARTICLES) * 4);
    std::vector<ParticleVertex> target(source.size());
    for (auto _ : state) {
        scene.Restore();
        for (int32_t e = 0; e < EMITTERS; ++e) {
            const auto& particles = scene.system.GetEmitters()[e].GetParticles();
            for (int32_t i = 0; i < PARTICLES_PER_EMITTER; ++i) {
                depths[i] = particles[i].m_position.z - 10.0f;
            }
            std::sort(depths.begin(), depths.end(), [](float a, float b) { return a > b; });
            benchmark::DoNotOptimize(depths.data());
        }
        std::memcpy(target.data(), source.data(), source.size() * sizeof(ParticleVertex));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}

} // namespace

BENCHMARK(PrepareOurs)->Name("ParticlePrepare10k/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PrepareSortAndCopy)->Name("ParticlePrepare10k/base:sort-memcpy")->Unit(benchmark::kMicrosecond);
