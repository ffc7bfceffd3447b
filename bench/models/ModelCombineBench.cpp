// Merging 300 placed models into one (ModelCombineHelper: queueing, the
// appends, normal averaging, part sorting and packing), against memcpy of
// the same vertex, position and index bytes into one buffer. Each source is
// a smooth 60-face strip placed at its own spot; the sources alternate
// between two materials, so the result holds two batch instances.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelCombineHelper.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;

constexpr int32_t MODELS = 300;
constexpr uint32_t FACES = 60;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "ModelCombineBench: %s\n", what);
        std::abort();
    }
}

class PlainAtlasOwner final : public TextureAtlasOwner {
public:
    PlainAtlasOwner()
    {
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
        for (int32_t id = 0; id < 2; ++id) {
            m_records[id].m_valid = true;
            m_records[id].m_materialId = id;
        }
        m_records[1].m_blendMode = 1;
        m_records[1].m_alphaTestThreshold = 100;
        m_table.m_pRecords = m_records;
        m_table.m_count = 2;
    }
    const graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

    graphicutils::TextureAtlasDesc m_desc;
    MaterialSettings m_records[2];
    MaterialSettingsTable m_table;
};

struct CombineScene {
    PlainAtlasOwner owner;
    std::unique_ptr<TextureAtlasManager> manager;
    std::vector<std::unique_ptr<Model>> sources;
    size_t bytes = 0;
};

const CombineScene& Scene()
{
    static CombineScene s_scene = [] {
        // Each merge frees its destination's arrays, which lie at the top of
        // this program's young heap: glibc then hands the pages back, and the
        // next merge faults them in again, which on a virtual machine is
        // several times the merge and depends on nothing but the order of
        // this program's allocations. A running client's heap is rarely so:
        // keep the pages (and raise the mmap threshold with them, as fixing
        // one fixes the other at its start) and time the merge. These cases
        // are the program's last, so the others keep glibc's defaults.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        CombineScene scene;
        scene.manager = std::make_unique<TextureAtlasManager>(scene.owner);
        testcontent::GeometryBodyDesc body = testcontent::StripGeometryBody(FACES);
        for (size_t v = 0; v < body.vertices.size(); ++v) {
            body.vertices[v].normal = {static_cast<int8_t>(v % 2 ? 90 : 0), 90, 0};
        }
        for (int32_t m = 0; m < MODELS; ++m) {
            testcontent::ModelPacketDesc desc;
            desc.geometry.push_back(testcontent::GeometrySection(body, 0, static_cast<uint16_t>(1 + m % 2)));
            const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
            CheckedPacket packet(bytes.data(), bytes.size());
            auto model = std::make_unique<Model>();
            Require(model->Decode(packet) == ModelDecodeStatus::OK, "a source does not decode");
            model->ApplyMaterials(scene.owner.m_table);
            model->SetSmoothNormals(true);
            model->StartTransform();
            // Neighbours in a row share an end point.
            model->Translate({float(m % 20) * 600.0f, 0.0f, float(m / 20) * 200.0f});
            model->EndTransform(true);
            model->CalculateBounds();
            const GeometryBatch& batch = model->GetGeometryInstances()[0]->GetBatch();
            scene.bytes += batch.GetVertices().size_bytes() + batch.GetPositions().size_bytes() +
                           batch.GetIndexCount(0) * sizeof(uint16_t);
            scene.sources.push_back(std::move(model));
        }
        return scene;
    }();
    return s_scene;
}

void CombineOurs(benchmark::State& state)
{
    const CombineScene& scene = Scene();
    ModelCombineHelper helper;
    for (auto _ : state) {
        Model destination;
        helper.Begin(destination, false);
        for (const auto& source : scene.sources) {
            helper.AddModel(source.get(), *scene.manager, 0);
        }
        helper.Finish();
        Require(destination.GetGeometryInstances().size() == 2, "the sources did not merge into two instances");
        benchmark::DoNotOptimize(destination.GetGeometryInstances()[0]->GetBatch().GetPackedPositions().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.bytes));
}

void CombineMemcpy(benchmark::State& state)
{
    const CombineScene& scene = Scene();
    std::vector<uint8_t> out(scene.bytes);
    for (auto _ : state) {
        uint8_t* pOut = out.data();
        for (const auto& source : scene.sources) {
            const GeometryBatch& batch = source->GetGeometryInstances()[0]->GetBatch();
            std::memcpy(pOut, batch.GetVertices().data(), batch.GetVertices().size_bytes());
            pOut += batch.GetVertices().size_bytes();
            std::memcpy(pOut, batch.GetPositions().data(), batch.GetPositions().size_bytes());
            pOut += batch.GetPositions().size_bytes();
            const size_t indexBytes = batch.GetIndexCount(0) * sizeof(uint16_t);
            std::memcpy(pOut, batch.GetIndices(0).data(), indexBytes);
            pOut += indexBytes;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.bytes));
}

} // namespace

BENCHMARK(CombineOurs)->Name("Ks7ModelCombine300/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(CombineMemcpy)->Name("Ks7ModelCombine300/base:memcpy")->Unit(benchmark::kMicrosecond);
