// The lit model's hot paths.
//
// ModelLight5000: lighting a decoded model of 5,000 faces (about 2,600
// vertices; smooth, flat, textured and translucent faces) into a new lit
// model, against a plain float version that does the same shading from
// float normals (sqrtf, normals kept between calls as ours are) into
// std::vectors, copying the geometry the same way.
//
// ModelAnimate5000: one animation frame as the client draws it, a copy of a
// lit model of about 5,200 vertices and 10,000 faces into the scratch model
// plus a frame of 40 transforms (origins, rotations, translations, scales),
// against memcpy of the arrays the copy writes (a lower bound, not a goal).
// The counter "allocs/frame" is what the engine heap saw for one frame of
// ours; it must be 0.

#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/AnimWriter.h"
#include "tests/support/content/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zun::tidemark::AnimBase;
using zun::tidemark::AnimFrame;
using zun::tidemark::AnimFrameGroup;
using zun::tidemark::ByteCursor;
using zun::tidemark::ModelLit;
using zun::tidemark::ModelUnlit;
using zun::tidemark::VertexNormal;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "benchmark setup failed: %s\n", what);
        std::abort();
    }
}

vmk::shared_ptr<ModelUnlit> DecodedModel(int32_t faces)
{
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteModel(
        zun::testcontent::GridModel(faces, false), zun::testcontent::ModelFileFormat::EXTENDED);
    auto model = vmk::make_shared<ModelUnlit>(bytes.data(), bytes.size());
    Require(model->IsDecoded(), "the model was refused");
    return model;
}

constexpr int32_t AMBIENT = 64;
constexpr int32_t CONTRAST = 768;
constexpr int32_t LX = -50;
constexpr int32_t LY = -10;
constexpr int32_t LZ = -50;

void LightOurs(benchmark::State& state)
{
    vmk::shared_ptr<ModelUnlit> model = DecodedModel(5000);
    for (auto _ : state) {
        vmk::shared_ptr<ModelLit> lit = model->Light(AMBIENT, CONTRAST, LX, LY, LZ);
        benchmark::DoNotOptimize(lit->m_faceColourA.data());
    }
    state.SetItemsProcessed(state.iterations() * model->m_faceCount);
}

// What a plain lighting pass fills.
struct PlainLit {
    std::vector<int32_t> x, y, z, a, b, c, colourA, colourB, colourC;
};

struct FloatNormal {
    float x = 0, y = 0, z = 0;
    int32_t count = 0;
};

int32_t PlainShade(int32_t colour, float light)
{
    const float f = float(colour & 0x7F) * light;
    const int32_t q = f < 256.0f ? 2 : f > 16255.0f ? 126 : int32_t(f) >> 7;
    return (colour & 0xFF80) + q;
}

void LightPlain(benchmark::State& state)
{
    vmk::shared_ptr<ModelUnlit> model = DecodedModel(5000);
    const ModelUnlit& m = *model;
    const int32_t vertices = m.m_vertexCount;
    const int32_t faces = m.m_faceCount;
    // Float normals, computed once as ours are.
    std::vector<FloatNormal> normals(static_cast<size_t>(vertices));
    std::vector<FloatNormal> faceNormals(static_cast<size_t>(faces));
    for (int32_t f = 0; f < faces; ++f) {
        const int32_t a = m.m_faceA[f], b = m.m_faceB[f], c = m.m_faceC[f];
        const float d1x = float(m.m_vertexX[b] - m.m_vertexX[a]), d1y = float(m.m_vertexY[b] - m.m_vertexY[a]),
                    d1z = float(m.m_vertexZ[b] - m.m_vertexZ[a]);
        const float d2x = float(m.m_vertexX[c] - m.m_vertexX[a]), d2y = float(m.m_vertexY[c] - m.m_vertexY[a]),
                    d2z = float(m.m_vertexZ[c] - m.m_vertexZ[a]);
        float nx = d1y * d2z - d1z * d2y, ny = d1z * d2x - d1x * d2z, nz = d1x * d2y - d1y * d2x;
        const float length = std::max(sqrtf(nx * nx + ny * ny + nz * nz), 1.0f);
        nx = nx * 256.0f / length;
        ny = ny * 256.0f / length;
        nz = nz * 256.0f / length;
        const int8_t type = m.m_faceRenderTypes ? (*m.m_faceRenderTypes)[f] : int8_t(0);
        if (type == 1) {
            faceNormals[size_t(f)] = {nx, ny, nz, 1};
        } else if (type == 0) {
            for (const int32_t corner : {a, b, c}) {
                FloatNormal& n = normals[size_t(corner)];
                n.x += nx;
                n.y += ny;
                n.z += nz;
                ++n.count;
            }
        }
    }
    const int8_t* pTypes = m.m_faceRenderTypes ? m.m_faceRenderTypes->data() : nullptr;
    const uint8_t* pAlphas = m.m_faceAlphas ? m.m_faceAlphas->data() : nullptr;
    const int16_t* pTextures = m.m_faceTextures ? m.m_faceTextures->data() : nullptr;
    const uint16_t* pColours = m.m_faceColours->data();
    for (auto _ : state) {
        PlainLit lit;
        lit.x.assign(m.m_vertexX.begin(), m.m_vertexX.begin() + vertices);
        lit.y.assign(m.m_vertexY.begin(), m.m_vertexY.begin() + vertices);
        lit.z.assign(m.m_vertexZ.begin(), m.m_vertexZ.begin() + vertices);
        lit.a.assign(m.m_faceA.begin(), m.m_faceA.end());
        lit.b.assign(m.m_faceB.begin(), m.m_faceB.end());
        lit.c.assign(m.m_faceC.begin(), m.m_faceC.end());
        lit.colourA.assign(size_t(faces), 0);
        lit.colourB.assign(size_t(faces), 0);
        lit.colourC.assign(size_t(faces), 0);
        const float k = sqrtf(float(LX * LX + LY * LY + LZ * LZ)) * CONTRAST / 256.0f;
        const auto light = [&](const FloatNormal& n) {
            return AMBIENT + (LX * n.x + LY * n.y + LZ * n.z) / (k * float(n.count));
        };
        for (int32_t f = 0; f < faces; ++f) {
            int32_t type = pTypes != nullptr ? pTypes[f] : 0;
            if (pAlphas != nullptr && pAlphas[f] >= 254) {
                type = pAlphas[f] == 254 ? 3 : 2;
            }
            const bool textured = pTextures != nullptr && pTextures[f] != -1;
            const int32_t colour = pColours[f];
            if (type == 0) {
                const float la = light(normals[size_t(m.m_faceA[f])]);
                const float lb = light(normals[size_t(m.m_faceB[f])]);
                const float lc = light(normals[size_t(m.m_faceC[f])]);
                if (textured) {
                    lit.colourA[size_t(f)] = int32_t(std::clamp(la, 2.0f, 126.0f));
                    lit.colourB[size_t(f)] = int32_t(std::clamp(lb, 2.0f, 126.0f));
                    lit.colourC[size_t(f)] = int32_t(std::clamp(lc, 2.0f, 126.0f));
                } else {
                    lit.colourA[size_t(f)] = PlainShade(colour, la);
                    lit.colourB[size_t(f)] = PlainShade(colour, lb);
                    lit.colourC[size_t(f)] = PlainShade(colour, lc);
                }
            } else if (type == 1) {
                const FloatNormal& n = faceNormals[size_t(f)];
                const float l = AMBIENT + (LX * n.x + LY * n.y + LZ * n.z) / (k * 1.5f);
                lit.colourA[size_t(f)] = textured ? int32_t(std::clamp(l, 2.0f, 126.0f)) : PlainShade(colour, l);
                lit.colourC[size_t(f)] = -1;
            } else if (type == 3 && !textured) {
                lit.colourA[size_t(f)] = 128;
                lit.colourC[size_t(f)] = -1;
            } else {
                lit.colourC[size_t(f)] = -2;
            }
        }
        benchmark::DoNotOptimize(lit.colourA.data());
    }
    state.SetItemsProcessed(state.iterations() * faces);
}

// A lit model of about 5,200 vertices in 153 label groups, and a frame of
// 40 transforms over them.
struct AnimationCase {
    vmk::shared_ptr<ModelLit> model;
    AnimFrameGroup group;
};

AnimationCase& GetAnimationCase()
{
    static AnimationCase s_case = [] {
        AnimationCase c;
        vmk::shared_ptr<ModelUnlit> unlit = DecodedModel(10000);
        c.model = unlit->Light(AMBIENT, CONTRAST, LX, LY, LZ);
        Require(c.model->m_vertexCount > 5000, "the model is too small");
        zun::testcontent::AnimBaseDesc desc;
        for (int32_t t = 0; t < 40; ++t) {
            // origin, rotate, translate, scale, each over four labels.
            desc.types.push_back(uint8_t(t % 4 == 0 ? 0 : t % 4 == 1 ? 2 : t % 4 == 2 ? 1 : 3));
            const uint8_t first = uint8_t((t / 4) * 15);
            desc.labels.push_back({first, uint8_t(first + 1), uint8_t(first + 2), uint8_t(first + 3)});
        }
        const zun::testcontent::Bytes bytes = zun::testcontent::WriteAnimBase(desc);
        ByteCursor cursor(bytes.data(), bytes.size());
        auto base = vmk::make_shared<AnimBase>(1, cursor);
        Require(base->IsValid(), "the base was refused");
        c.group.m_frames = vmk::Array<AnimFrame>(1);
        AnimFrame& frame = c.group.m_frames[0];
        frame.m_base = base;
        frame.m_count = 40;
        frame.m_transforms = vmk::Array<int32_t>(40);
        frame.m_argX = vmk::Array<int32_t>(40);
        frame.m_argY = vmk::Array<int32_t>(40);
        frame.m_argZ = vmk::Array<int32_t>(40);
        for (int32_t e = 0; e < 40; ++e) {
            frame.m_transforms[e] = e;
            frame.m_argX[e] = e % 4 == 3 ? 140 : 10 + e;
            frame.m_argY[e] = e % 4 == 3 ? 120 : 20 + e;
            frame.m_argZ[e] = e % 4 == 3 ? 130 : 5 + e;
        }
        return c;
    }();
    return s_case;
}

void AnimateOurs(benchmark::State& state)
{
    AnimationCase& c = GetAnimationCase();
    // The first copy sizes the scratch model's arrays.
    c.model->CopyForAnimation(0)->ApplyFrame(c.group, 0);
    const int64_t allocations = zun::testing_support::CountHeapAllocations(
        [&c] { c.model->CopyForAnimation(0)->ApplyFrame(c.group, 0); });
    for (auto _ : state) {
        const vmk::shared_ptr<ModelLit>& copy = c.model->CopyForAnimation(0);
        copy->ApplyFrame(c.group, 0);
        benchmark::DoNotOptimize(copy->m_vertexX.data());
    }
    state.counters["allocs/frame"] = double(allocations);
    state.SetItemsProcessed(state.iterations() * c.model->m_vertexCount);
}

void AnimateMemcpy(benchmark::State& state)
{
    const ModelLit& m = *GetAnimationCase().model;
    const size_t vertices = size_t(m.m_vertexCount);
    const size_t faces = size_t(m.m_faceCount);
    std::vector<int32_t> vertexArrays[3];
    std::vector<int32_t> faceArrays[6];
    std::vector<uint8_t> alphas(faces);
    for (auto& array : vertexArrays) {
        array.resize(vertices);
    }
    for (auto& array : faceArrays) {
        array.resize(faces);
    }
    const ModelLit::IntArray* pFaceSources[6] = {&m.m_faceA,       &m.m_faceB,       &m.m_faceC,
                                                 &m.m_faceColourA, &m.m_faceColourB, &m.m_faceColourC};
    for (auto _ : state) {
        std::memcpy(vertexArrays[0].data(), m.m_vertexX.data(), vertices * 4);
        std::memcpy(vertexArrays[1].data(), m.m_vertexY.data(), vertices * 4);
        std::memcpy(vertexArrays[2].data(), m.m_vertexZ.data(), vertices * 4);
        for (int32_t i = 0; i < 6; ++i) {
            std::memcpy(faceArrays[i].data(), pFaceSources[i]->data(), faces * 4);
        }
        std::memcpy(alphas.data(), m.m_faceAlphas->data(), faces);
        benchmark::DoNotOptimize(vertexArrays[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(vertices));
}

} // namespace

BENCHMARK(LightOurs)->Name("ModelLight5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LightPlain)->Name("ModelLight5000/base:plain-float")->Unit(benchmark::kMicrosecond);
BENCHMARK(AnimateOurs)->Name("ModelAnimate5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(AnimateMemcpy)->Name("ModelAnimate5000/base:memcpy")->Unit(benchmark::kMicrosecond);
