// Decoding a model file of 5,000 faces (and about 2,600 vertices, with
// vertex and face labels, per-face priorities, alphas, flat and textured
// faces, and skins in the skinned formats) in each of the four formats,
// into a new shared ModelUnlit as ModelUnlit::Load makes it, against a
// plain reader that fills std::vectors from the same sections with no
// bounds or index checks. Argument: 0 basic, 1 basic skinned, 2 extended,
// 3 extended skinned. The counter "allocs/model" is what the engine heap
// saw for one model of ours.

#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using zun::testcontent::Bytes;
using zun::testcontent::ModelFileFormat;

constexpr int32_t FACES = 5000;

const Bytes& ModelBytes(int64_t format)
{
    static const Bytes s_files[4] = {
        zun::testcontent::WriteModel(zun::testcontent::GridModel(FACES, false), ModelFileFormat::BASIC),
        zun::testcontent::WriteModel(zun::testcontent::GridModel(FACES, true), ModelFileFormat::BASIC_SKINNED),
        zun::testcontent::WriteModel(zun::testcontent::GridModel(FACES, false), ModelFileFormat::EXTENDED),
        zun::testcontent::WriteModel(zun::testcontent::GridModel(FACES, true), ModelFileFormat::EXTENDED_SKINNED),
    };
    return s_files[format];
}

// What the plain reader fills.
struct PlainModel {
    std::vector<int32_t> x, y, z, vertexLabels;
    std::vector<std::vector<int32_t>> bones, weights;
    std::vector<int32_t> a, b, c, faceLabels;
    std::vector<uint16_t> colours;
    std::vector<int8_t> renderTypes;
    std::vector<uint8_t> priorities, alphas, textureCoords, mappingKinds;
    std::vector<int16_t> textures;
    std::vector<uint16_t> p, m, n;
    uint8_t priority = 0;
    uint8_t trailer = 0;
};

class PlainCursor {
public:
    PlainCursor(const uint8_t* pBytes, size_t pos) : m_p(pBytes + pos) {}
    uint8_t U8() { return *m_p++; }
    uint16_t U16()
    {
        const uint16_t value = uint16_t((m_p[0] << 8) | m_p[1]);
        m_p += 2;
        return value;
    }
    int32_t Smart()
    {
        if (*m_p < 0x80) {
            return int32_t(*m_p++) - 64;
        }
        return int32_t(U16()) - 0xC000;
    }

private:
    const uint8_t* m_p;
};

// Reads every section once from its start, as the format tables lay them
// out, trusting every count, length and index.
PlainModel PlainDecode(const Bytes& file, int64_t format)
{
    const bool extended = format >= 2;
    const bool skinned = format == 1 || format == 3;
    const uint8_t* d = file.data();
    const size_t headerSize = format == 0 ? 18 : format == 3 ? 26 : 23;
    PlainCursor h(d, file.size() - headerSize);
    const uint32_t V = h.U16();
    const uint32_t F = h.U16();
    const uint32_t T = h.U8();
    const bool info = h.U8() == 1; // face info, or render types
    const uint8_t priority = h.U8();
    const bool alphas = h.U8() == 1;
    const bool faceLabels = h.U8() == 1;
    const bool textures = extended && h.U8() == 1;
    const bool vertexLabels = h.U8() == 1;
    const bool skins = skinned && h.U8() == 1;
    const uint32_t xLength = h.U16();
    const uint32_t yLength = h.U16();
    const uint32_t zLength = h.U16();
    uint32_t faceIndexLength = h.U16();
    const uint32_t coordLength = extended ? h.U16() : 0;
    const uint32_t labelLength = skinned ? h.U16() : (vertexLabels ? V : 0);
    const uint32_t pri = priority == 255 ? F : 0;

    PlainModel m;
    size_t pos = 0;
    size_t kinds = 0, flags, renderTypes = 0, strips, priorities, labels, faceInfo = 0, vlabels, alphaPos, indices,
           texturePos = 0, coords = 0, colours, mappings, xs, ys, zs;
    if (!extended) {
        faceIndexLength = faceIndexLength == 0xFFFF ? 0 : faceIndexLength;
        flags = pos, pos += V;
        strips = pos, pos += F;
        priorities = pos, pos += pri;
        labels = pos, pos += faceLabels ? F : 0;
        faceInfo = pos, pos += info ? F : 0;
        vlabels = pos, pos += labelLength;
        alphaPos = pos, pos += alphas ? F : 0;
        indices = pos, pos += faceIndexLength;
        colours = pos, pos += 2 * F;
        mappings = pos, pos += 6 * T;
        xs = pos, pos += xLength;
        ys = pos, pos += yLength;
        zs = pos;
    } else {
        kinds = pos, pos += T;
        flags = pos, pos += V;
        renderTypes = pos, pos += info ? F : 0;
        strips = pos, pos += F;
        priorities = pos, pos += pri;
        labels = pos, pos += faceLabels ? F : 0;
        vlabels = pos, pos += labelLength;
        alphaPos = pos, pos += alphas ? F : 0;
        indices = pos, pos += faceIndexLength;
        texturePos = pos, pos += textures ? 2 * F : 0;
        coords = pos, pos += coordLength;
        colours = pos, pos += 2 * F;
        xs = pos, pos += xLength;
        ys = pos, pos += yLength;
        zs = pos, pos += zLength;
        mappings = pos;
    }
    size_t k0 = 0, k13 = 0, k2 = 0;
    if (extended) {
        m.mappingKinds.assign(d + kinds, d + kinds + T);
        for (const uint8_t kind : m.mappingKinds) {
            k0 += kind == 0;
            k13 += kind >= 1 && kind <= 3;
            k2 += kind == 2;
        }
    }

    PlainCursor cf(d, flags), cx(d, xs), cy(d, ys), cz(d, zs), cl(d, vlabels);
    m.x.resize(V);
    m.y.resize(V);
    m.z.resize(V);
    if (vertexLabels) {
        m.vertexLabels.resize(V);
    }
    int32_t x = 0, y = 0, z = 0;
    for (uint32_t v = 0; v < V; ++v) {
        const uint8_t f = cf.U8();
        if (f & 1) {
            x += cx.Smart();
        }
        if (f & 2) {
            y += cy.Smart();
        }
        if (f & 4) {
            z += cz.Smart();
        }
        m.x[v] = x;
        m.y[v] = y;
        m.z[v] = z;
        if (vertexLabels) {
            m.vertexLabels[v] = cl.U8();
        }
    }
    if (skins) {
        m.bones.resize(V);
        m.weights.resize(V);
        for (uint32_t v = 0; v < V; ++v) {
            const uint8_t count = cl.U8();
            m.bones[v].resize(count);
            m.weights[v].resize(count);
            for (uint8_t i = 0; i < count; ++i) {
                m.bones[v][i] = cl.U8();
                m.weights[v][i] = cl.U8();
            }
        }
    }

    m.colours.resize(F);
    m.priority = priority;
    PlainCursor cc(d, colours), cp(d, priorities), ca(d, alphaPos), cfl(d, labels);
    if (pri) {
        m.priorities.resize(F);
    }
    if (alphas) {
        m.alphas.resize(F);
    }
    if (faceLabels) {
        m.faceLabels.resize(F);
    }
    bool anyFlat = false;
    bool anyTexture = false;
    if (!extended) {
        PlainCursor ci(d, faceInfo);
        if (info) {
            m.renderTypes.resize(F);
            m.textureCoords.resize(F);
            m.textures.resize(F);
        }
        for (uint32_t f = 0; f < F; ++f) {
            uint16_t colour = cc.U16();
            if (info) {
                const uint8_t i = ci.U8();
                m.renderTypes[f] = int8_t(i & 1);
                anyFlat |= (i & 1) != 0;
                if (i & 2) {
                    m.textureCoords[f] = uint8_t(i >> 2);
                    m.textures[f] = int16_t(colour);
                    anyTexture = true;
                    colour = 127;
                } else {
                    m.textureCoords[f] = 255;
                    m.textures[f] = -1;
                }
            }
            if (pri) {
                m.priorities[f] = cp.U8();
            }
            if (alphas) {
                m.alphas[f] = ca.U8();
            }
            if (faceLabels) {
                m.faceLabels[f] = cfl.U8();
            }
            m.colours[f] = colour;
        }
    } else {
        PlainCursor cr(d, renderTypes), ct(d, texturePos), cu(d, coords);
        if (info) {
            m.renderTypes.resize(F);
        }
        if (textures) {
            m.textures.resize(F);
            if (T > 0) {
                m.textureCoords.resize(F);
            }
        }
        for (uint32_t f = 0; f < F; ++f) {
            m.colours[f] = cc.U16();
            if (info) {
                m.renderTypes[f] = int8_t(cr.U8());
            }
            if (pri) {
                m.priorities[f] = cp.U8();
            }
            if (alphas) {
                m.alphas[f] = ca.U8();
            }
            if (faceLabels) {
                m.faceLabels[f] = cfl.U8();
            }
            if (textures) {
                m.textures[f] = int16_t(ct.U16() - 1);
                if (T > 0 && m.textures[f] != -1) {
                    m.textureCoords[f] = uint8_t(cu.U8() - 1);
                }
            }
        }
    }

    PlainCursor cs(d, strips), cn(d, indices);
    m.a.resize(F);
    m.b.resize(F);
    m.c.resize(F);
    int32_t a = 0, b = 0, c = 0;
    for (uint32_t f = 0; f < F; ++f) {
        switch (cs.U8()) {
        case 1:
            a = c + cn.Smart();
            b = a + cn.Smart();
            c = b + cn.Smart();
            break;
        case 2:
            b = c;
            c += cn.Smart();
            break;
        case 3:
            a = c;
            c += cn.Smart();
            break;
        case 4:
            std::swap(a, b);
            c += cn.Smart();
            break;
        default:
            continue;
        }
        m.a[f] = a;
        m.b[f] = b;
        m.c[f] = c;
    }

    PlainCursor cm(d, mappings);
    m.p.resize(T);
    m.m.resize(T);
    m.n.resize(T);
    for (uint32_t t = 0; t < T; ++t) {
        if (extended && m.mappingKinds[t] != 0) {
            continue;
        }
        m.p[t] = cm.U16();
        m.m[t] = cm.U16();
        m.n[t] = cm.U16();
    }
    if (!extended) {
        bool anyMapped = false;
        for (uint32_t f = 0; f < F && info; ++f) {
            const uint8_t t = m.textureCoords[f];
            if (t == 255) {
                continue;
            }
            if (m.a[f] == m.p[t] && m.b[f] == m.m[t] && m.c[f] == m.n[t]) {
                m.textureCoords[f] = 255;
            } else {
                anyMapped = true;
            }
        }
        if (!anyMapped) {
            m.textureCoords.clear();
        }
        if (!anyTexture) {
            m.textures.clear();
        }
        if (!anyFlat) {
            m.renderTypes.clear();
        }
    } else {
        m.trailer = d[mappings + 6 * k0 + 17 * k13 + 2 * k2];
    }
    return m;
}

vmk::shared_ptr<zun::tidemark::ModelUnlit> Ours(const Bytes& bytes)
{
    return vmk::make_shared<zun::tidemark::ModelUnlit>(bytes.data(), bytes.size());
}

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "model bench: %s\n", what);
        std::abort();
    }
}

void DecodeOurs(benchmark::State& state)
{
    const Bytes& bytes = ModelBytes(state.range(0));
    // Both readers must read the same model.
    const auto model = Ours(bytes);
    const PlainModel plain = PlainDecode(bytes, state.range(0));
    Require(model->IsDecoded(), "ours refused the file");
    Require(model->m_faceCount == int32_t(plain.a.size()) && model->m_faceC[FACES - 1] == plain.c[FACES - 1] &&
                model->m_vertexZ[model->m_vertexCount - 1] == plain.z.back(),
            "the two readers disagree");

    constexpr int64_t COUNTED = 4;
    zun::testing_support::HeapAllocationCounter counter(zun::GetHeapInterface()->GetCurrentAllocator());
    zun::GetHeapInterface()->PushAllocator(&counter);
    for (int64_t i = 0; i < COUNTED; ++i) {
        benchmark::DoNotOptimize(Ours(bytes));
    }
    zun::GetHeapInterface()->PopAllocator();
    state.counters["allocs/model"] = double(counter.GetCount()) / double(COUNTED);

    for (auto _ : state) {
        benchmark::DoNotOptimize(Ours(bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void DecodePlain(benchmark::State& state)
{
    const Bytes& bytes = ModelBytes(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainDecode(bytes, state.range(0)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(DecodeOurs)->Name("ModelDecode5000/ours")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodePlain)->Name("ModelDecode5000/base:plain")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
