// NPC models as the client draws them each frame.
//
// NpcPose500: 500 NPCs of one type of about 1,500 faces, each asked for its
// model through NpcType::GetModel with an upper-body action (mask labels)
// over a walk, both frame-based: a copy into the scratch model and the two
// frames applied under the mask. Against memcpy of the vertex, face and
// colour arrays the copy writes for the same 500 models (a lower bound: the
// goal is within 4 times it). The counter "allocs/call" is what the engine
// heap saw for one call once the caches are warm; it must be 0.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/AnimWriter.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace zun::tidemark;
using namespace zun::testcontent;

constexpr int32_t NPCS = 500;
constexpr int32_t FACES = 1500;
constexpr int32_t FRAMES = 8;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "benchmark setup failed: %s\n", what);
        std::abort();
    }
}

struct NpcCase {
    ConfigArchive config;
    ArchiveBuilder models;
    ArchiveBuilder frames;
    ArchiveBuilder bases;
    vmk::shared_ptr<NpcType> npc;
    vmk::shared_ptr<SeqType> walk;
    vmk::shared_ptr<SeqType> action;
    vmk::shared_ptr<ModelLit> lit;
};

vmk::shared_ptr<zun::tidemark::Xr4>* OpenSlot(MemoryLoader& loader, int32_t id)
{
    int32_t error = 0;
    vmk::shared_ptr<zun::tidemark::Xr4>* pSlot = loader.OpenArchive(id, false, false, false, &error);
    Require(pSlot != nullptr && *pSlot, "an archive did not open");
    return pSlot;
}

NpcCase& GetNpcCase()
{
    static NpcCase& s_case = *[] {
        SetConfigRecordLogSink([](const char*) {});
        auto* pCase = new NpcCase;
        NpcCase& c = *pCase;
        c.models.AddFile(1, 0, WriteModel(GridModel(FACES, false), ModelFileFormat::EXTENDED));
        // Twelve transforms over the grid's labels: origins, turns and moves.
        AnimBaseDesc base;
        for (int32_t t = 0; t < 12; ++t) {
            base.types.push_back(uint8_t(t % 3 == 0 ? 0 : t % 3 == 1 ? 2 : 1));
            const uint8_t first = uint8_t((t / 3) * 8);
            base.labels.push_back({first, uint8_t(first + 1), uint8_t(first + 2), uint8_t(first + 3)});
        }
        c.bases.AddFile(3, 0, WriteAnimBase(base));
        for (int32_t f = 0; f < FRAMES; ++f) {
            std::vector<FrameEntryDesc> entries;
            for (int32_t t = 0; t < 12; ++t) {
                entries.push_back(t % 3 == 1 ? FrameEntryDesc(7, 10 + f, 20, 5) : FrameEntryDesc(7, f, -f, 3));
            }
            c.frames.AddFile(5, f, WriteAnimFrame(3, entries));
            c.frames.AddFile(6, f, WriteAnimFrame(3, entries));
        }
        SeqFields walk;
        SeqFields action;
        walk.frames.emplace();
        action.frames.emplace();
        for (int32_t f = 0; f < FRAMES; ++f) {
            walk.frames->push_back({4, 5, uint16_t(f)});
            action.frames->push_back({4, 6, uint16_t(f)});
        }
        // The action moves the upper body: the transforms of its mask.
        action.maskLabels = std::vector<uint8_t>{6, 7, 8, 9, 10, 11};
        c.config.Add(ConfigGroups::SEQ, 2, ConfigRecord(walk));
        c.config.Add(ConfigGroups::SEQ, 3, ConfigRecord(action));
        NpcFields npc;
        npc.models = {1};
        c.config.Add(ConfigGroups::NPC, 1, ConfigRecord(npc));

        MemoryLoader& loader = c.config.Loader();
        loader.AddArchive(7, c.models);
        loader.AddArchive(0, c.frames);
        loader.AddArchive(1, c.bases);
        vmk::shared_ptr<zun::tidemark::Xr4>* pModels = OpenSlot(loader, 7);
        vmk::shared_ptr<zun::tidemark::Xr4>* pFrames = OpenSlot(loader, 0);
        vmk::shared_ptr<zun::tidemark::Xr4>* pBases = OpenSlot(loader, 1);
        const vmk::shared_ptr<zun::tidemark::Xr4> configArchive = c.config.Open();
        for (int i = 0; i < 4; ++i) {
            loader.Update();
        }
        NpcType::SetProvider(configArchive, *pModels);
        SeqType::SetProvider(configArchive, *pFrames, *pBases);
        c.npc = NpcType::Get(1);
        c.walk = SeqType::Get(2);
        c.action = SeqType::Get(3);
        for (int i = 0; i < 4 && (!SeqType::GetFrameGroup(5) || !SeqType::GetFrameGroup(6)); ++i) {
            loader.Update();
        }
        Require(SeqType::GetFrameGroup(5) && SeqType::GetFrameGroup(6), "the frames did not load");
        c.lit = c.npc->GetModel(c.action.get(), 0, c.walk.get(), 0);
        Require(c.lit != nullptr && c.lit->m_faceCount >= FACES, "the NPC's model did not build");
        return pCase;
    }();
    return s_case;
}

void PoseOurs(benchmark::State& state)
{
    NpcCase& c = GetNpcCase();
    const int64_t allocations = zun::testing_support::CountHeapAllocations(
        [&c] { benchmark::DoNotOptimize(c.npc->GetModel(c.action.get(), 1, c.walk.get(), 2).get()); });
    int32_t frame = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < NPCS; ++i) {
            const vmk::shared_ptr<ModelLit> posed =
                c.npc->GetModel(c.action.get(), (frame + i) % FRAMES, c.walk.get(), (frame + 2 * i) % FRAMES);
            benchmark::DoNotOptimize(posed->m_vertexX.data());
        }
        ++frame;
    }
    state.counters["allocs/call"] = double(allocations);
    state.SetItemsProcessed(state.iterations() * NPCS);
}

void PoseMemcpy(benchmark::State& state)
{
    const ModelLit& m = *GetNpcCase().lit;
    const size_t vertices = size_t(m.m_vertexCount);
    const size_t faces = size_t(m.m_faceCount);
    std::vector<int32_t> vertexArrays[3];
    std::vector<int32_t> faceArrays[6];
    for (auto& array : vertexArrays) {
        array.resize(vertices);
    }
    for (auto& array : faceArrays) {
        array.resize(faces);
    }
    const ModelLit::IntArray* pVertexSources[3] = {&m.m_vertexX, &m.m_vertexY, &m.m_vertexZ};
    const ModelLit::IntArray* pFaceSources[6] = {&m.m_faceA,       &m.m_faceB,       &m.m_faceC,
                                                 &m.m_faceColourA, &m.m_faceColourB, &m.m_faceColourC};
    for (auto _ : state) {
        for (int32_t n = 0; n < NPCS; ++n) {
            for (int32_t i = 0; i < 3; ++i) {
                std::memcpy(vertexArrays[i].data(), pVertexSources[i]->data(), vertices * 4);
            }
            for (int32_t i = 0; i < 6; ++i) {
                std::memcpy(faceArrays[i].data(), pFaceSources[i]->data(), faces * 4);
            }
            benchmark::DoNotOptimize(vertexArrays[0].data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * NPCS);
}

} // namespace

BENCHMARK(PoseOurs)->Name("NpcPose500/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PoseMemcpy)->Name("NpcPose500/base:memcpy")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
