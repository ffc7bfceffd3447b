#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

// Named inside the anonymous namespace: unity builds put several test
// files into one translation unit.
namespace {
namespace unlit_lighting_test {

using zun::tidemark::ModelLit;
using zun::tidemark::ModelUnlit;
using zun::tidemark::VertexNormal;
using Vertex = std::array<int32_t, 3>;
using Face = std::array<int32_t, 3>;

vmk::shared_ptr<ModelUnlit> MakeModel(const std::vector<Vertex>& vertices, const std::vector<Face>& faces,
                                      uint16_t colour = 900)
{
    auto model = vmk::make_shared<ModelUnlit>();
    model->m_vertexCount = int32_t(vertices.size());
    model->m_vertexX = ModelUnlit::IntArray(vertices.size());
    model->m_vertexY = ModelUnlit::IntArray(vertices.size());
    model->m_vertexZ = ModelUnlit::IntArray(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        model->m_vertexX[i] = vertices[i][0];
        model->m_vertexY[i] = vertices[i][1];
        model->m_vertexZ[i] = vertices[i][2];
    }
    model->m_faceCount = int32_t(faces.size());
    model->m_faceA = ModelUnlit::IntArray(faces.size());
    model->m_faceB = ModelUnlit::IntArray(faces.size());
    model->m_faceC = ModelUnlit::IntArray(faces.size());
    model->m_faceColours = vmk::make_shared<vmk::Array<uint16_t>>(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        model->m_faceA[f] = faces[f][0];
        model->m_faceB[f] = faces[f][1];
        model->m_faceC[f] = faces[f][2];
        (*model->m_faceColours)[f] = colour;
    }
    return model;
}

std::array<int32_t, 4> Fields(const VertexNormal& n) { return {n.m_x, n.m_y, n.m_z, n.m_c}; }

TEST(ModelUnlitLightingTest, Normals)
{
    // Face 0 lies in the y = 0 plane; face 1 is flat (type 1); face 2 is
    // degenerate (collinear corners); face 3 is hidden (type 2).
    vmk::shared_ptr<ModelUnlit> model =
        MakeModel({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {200, 0, 0}, {0, 300, 0}},
                  {{0, 2, 1}, {0, 1, 4}, {0, 1, 3}, {1, 2, 4}});
    model->m_faceRenderTypes = vmk::make_shared<vmk::Array<int8_t>>(4);
    (*model->m_faceRenderTypes)[1] = 1;
    (*model->m_faceRenderTypes)[3] = 2;
    model->CalculateNormals();
    const auto& normals = *model->m_vertexNormals;
    // (0, 0, 100) x (100, 0, 0) = (0, 10000, 0), shifted to 5000, scaled
    // to 256 long; the degenerate face adds only to the counts.
    EXPECT_EQ(Fields(normals[0]), (std::array<int32_t, 4>{0, 256, 0, 2}));
    EXPECT_EQ(Fields(normals[1]), (std::array<int32_t, 4>{0, 256, 0, 2}));
    EXPECT_EQ(Fields(normals[3]), (std::array<int32_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(Fields(normals[4]), (std::array<int32_t, 4>{0, 0, 0, 0}));
    ASSERT_TRUE(model->m_faceNormals);
    EXPECT_EQ((*model->m_faceNormals)[1].m_z, 256);
    // Computed once: a second call keeps them.
    const auto* pBefore = model->m_vertexNormals.get();
    model->CalculateNormals();
    EXPECT_EQ(model->m_vertexNormals.get(), pBefore);

    // Far-apart corners: the cross product passes 32 bits before its shift.
    vmk::shared_ptr<ModelUnlit> large =
        MakeModel({{0, 0, 0}, {0, 0, ModelUnlit::MAX_COORDINATE}, {ModelUnlit::MAX_COORDINATE, 0, 0}}, {{0, 1, 2}});
    large->CalculateNormals();
    EXPECT_EQ(Fields((*large->m_vertexNormals)[0]), (std::array<int32_t, 4>{0, 256, 0, 1}));
}

TEST(ModelUnlitLightingTest, LightingOfEachKindOfFace)
{
    // With no light vector every divisor is 0 and each corner's light is
    // the ambient value alone.
    struct Case {
        const char* name;
        int32_t ambient;
        uint16_t colour;
        int8_t renderType;
        uint8_t alpha;
        int16_t texture;
        std::array<int32_t, 3> colours;
    };
    const Case cases[] = {
        {"smooth", 64, 0x1234, 0, 0, -1, {0x1200 + 0x34 * 64 / 128, 0x1200 + 0x34 * 64 / 128, 0x1200 + 0x34 * 64 / 128}},
        {"flat", 64, 0x1234, 1, 0, -1, {0x1200 + 0x34 * 64 / 128, 0, -1}},
        {"fixed colour", 64, 0x1234, 3, 0, -1, {128, 0, -1}},
        {"hidden", 64, 0x1234, 2, 0, -1, {0, 0, -2}},
        {"an unknown render type is hidden", 64, 0x1234, 7, 0, -1, {0, 0, -2}},
        {"alpha 255 hides", 64, 0x1234, 0, 255, -1, {0, 0, -2}},
        {"alpha 254 untextured has a fixed colour", 64, 0x1234, 0, 254, -1, {128, 0, -1}},
        {"alpha 254 textured is hidden", 64, 0x1234, 0, 254, 3, {0, 0, -2}},
        {"lightness 0 gives 2", 100, 0x1200, 0, 0, -1, {0x1202, 0x1202, 0x1202}},
        {"lightness 127 at light 200 gives 126", 200, 0x127F, 0, 0, -1, {0x127E, 0x127E, 0x127E}},
        {"textured smooth holds the lightness", 300, 0x1234, 0, 0, 3, {126, 126, 126}},
        {"textured flat", -5, 0x1234, 1, 0, 3, {2, 0, -1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelUnlit> model = MakeModel({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{0, 2, 1}}, test.colour);
        model->m_faceRenderTypes = vmk::make_shared<vmk::Array<int8_t>>(1);
        (*model->m_faceRenderTypes)[0] = test.renderType;
        model->m_faceAlphas = vmk::make_shared<ModelUnlit::ByteArray>(1);
        (*model->m_faceAlphas)[0] = test.alpha;
        model->m_faceTextures = vmk::make_shared<vmk::Array<int16_t>>(1);
        (*model->m_faceTextures)[0] = test.texture;
        vmk::shared_ptr<ModelLit> lit = model->Light(test.ambient, 768, 0, 0, 0);
        EXPECT_EQ((std::array<int32_t, 3>{lit->m_faceColourA[0], lit->m_faceColourB[0], lit->m_faceColourC[0]}),
                  test.colours);
        // The stored alpha is not changed; the lit model shares it.
        EXPECT_EQ((*lit->m_faceAlphas)[0], test.alpha);
        EXPECT_EQ(lit->m_faceAlphas.get(), model->m_faceAlphas.get());
    }
}

// Colour 0x107F lit to `l`: the lightness 127 x l / 128, within 2..126.
int32_t Lit107F(int32_t l)
{
    const int32_t f = 127 * l;
    return 0x1000 + (f < 256 ? 2 : f > 16255 ? 126 : f >> 7);
}

TEST(ModelUnlitLightingTest, TheLightVectorAndTheContrast)
{
    // A face facing up (normal (0, 256, 0)) under a light (0, -50, 0) at
    // contrast 768: k = 50 x 768 >> 8 = 150, dot = -12800, so the corner
    // light is ambient - 12800 / 150 = ambient - 85.
    vmk::shared_ptr<ModelUnlit> model = MakeModel({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{0, 2, 1}}, 0x107F);
    vmk::shared_ptr<ModelLit> lit = model->Light(64, 768, 0, -50, 0);
    EXPECT_EQ(lit->m_faceColourA[0], 0x1000 + 2);
    lit = model->Light(100, 768, 0, -50, 0);
    EXPECT_EQ(lit->m_faceColourA[0], Lit107F(100 - 85));
    // Flat: the divisor is k + k / 2 = 225.
    model->m_faceRenderTypes = vmk::make_shared<vmk::Array<int8_t>>(1);
    (*model->m_faceRenderTypes)[0] = 1;
    model->m_vertexNormals = nullptr;
    lit = model->Light(100, 768, 0, -50, 0);
    EXPECT_EQ(lit->m_faceColourA[0], Lit107F(100 - 12800 / 225));
    EXPECT_EQ(lit->m_faceColourC[0], -1);
    // Merged normals take over where they are not empty: vertex 1 (the
    // third corner) has four faces' worth, dot -25600 over 600.
    model->m_faceRenderTypes = nullptr;
    model->m_vertexNormals = nullptr;
    model->CalculateNormals();
    model->m_mergedVertexNormals = vmk::make_shared<vmk::Array<VertexNormal>>(3);
    (*model->m_mergedVertexNormals)[1] = VertexNormal{0, 512, 0, 4};
    lit = model->Light(100, 768, 0, -50, 0);
    EXPECT_EQ(lit->m_faceColourA[0], Lit107F(100 - 85));
    EXPECT_EQ(lit->m_faceColourC[0], Lit107F(100 - 25600 / 600));
}

TEST(ModelUnlitLightingTest, TextureMappingsThatSurvive)
{
    // Mappings: 0 used, 1 unused, 2 used but not a vertex triangle, 3 used.
    vmk::shared_ptr<ModelUnlit> model =
        MakeModel({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{0, 2, 1}, {0, 2, 1}, {0, 2, 1}, {0, 2, 1}});
    model->m_textureMappingCount = 4;
    model->m_textureMappingTypes = ModelUnlit::ByteArray(4);
    model->m_textureMappingTypes[2] = 1;
    for (auto* pArray : {&model->m_textureMappingP, &model->m_textureMappingM, &model->m_textureMappingN}) {
        *pArray = vmk::Array<uint16_t>(4);
    }
    model->m_textureMappingP[0] = 1;
    model->m_textureMappingP[3] = 2;
    model->m_faceTextures = vmk::make_shared<vmk::Array<int16_t>>(4);
    model->m_faceTextureCoords = vmk::make_shared<ModelUnlit::ByteArray>(4);
    const uint8_t coords[] = {3, 2, 255, 0};
    for (int32_t f = 0; f < 4; ++f) {
        (*model->m_faceTextureCoords)[f] = coords[f];
    }
    vmk::shared_ptr<ModelLit> lit = model->Light(64, 768, -50, -10, -50);
    EXPECT_EQ(lit->m_textureMappingCount, 2);
    EXPECT_EQ(lit->m_textureMappingP[0], 1);
    EXPECT_EQ(lit->m_textureMappingP[1], 2);
    EXPECT_EQ((std::vector<uint8_t>(lit->m_faceTextureCoords->begin(), lit->m_faceTextureCoords->end())),
              (std::vector<uint8_t>{1, 255, 255, 0}));

    // Without texture coordinates no mapping passes.
    model->m_faceTextureCoords = nullptr;
    lit = model->Light(64, 768, -50, -10, -50);
    EXPECT_EQ(lit->m_textureMappingCount, 0);
    EXPECT_FALSE(lit->m_faceTextureCoords);
}

TEST(ModelUnlitLightingTest, TheLitModelSharesWhatItDoesNotChange)
{
    vmk::shared_ptr<ModelUnlit> model = MakeModel({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{0, 2, 1}});
    model->m_vertexLabels = vmk::make_shared<ModelUnlit::IntArray>(3);
    (*model->m_vertexLabels)[2] = 4;
    model->m_priority = 9;
    vmk::shared_ptr<ModelLit> lit = model->Light(64, 768, -50, -10, -50);
    EXPECT_EQ(lit->m_vertexCount, 3);
    EXPECT_EQ(lit->m_vertexX[1], 100);
    EXPECT_EQ(lit->m_faceB[0], 2);
    EXPECT_EQ(lit->m_priority, 9);
    EXPECT_EQ(lit->m_vertexLabels.get(), model->m_vertexLabels.get());
    // The label groups are rebuilt on every lighting and handed over.
    ASSERT_TRUE(lit->m_vertexLabelGroups);
    EXPECT_EQ((*lit->m_vertexLabelGroups)[4][0], 2);
    EXPECT_EQ(lit->m_vertexLabelGroups.get(), model->m_vertexLabelGroups.get());
    EXPECT_TRUE(lit->m_changed);
}

// The merge of normals as a plain scan of B for every vertex of A.
struct BruteMerge {
    std::vector<VertexNormal> mergedA;
    std::vector<VertexNormal> mergedB;
    std::vector<int8_t> typesA;
    std::vector<int8_t> typesB;
};

BruteMerge MergeByScan(const ModelUnlit& a, const ModelUnlit& b, int32_t dx, int32_t dy, int32_t dz, bool hide)
{
    BruteMerge out;
    out.mergedA.resize(size_t(a.m_vertexCount));
    out.mergedB.resize(size_t(b.m_vertexCount));
    std::vector<bool> stampA(size_t(a.m_vertexCount));
    std::vector<bool> stampB(size_t(b.m_vertexCount));
    const auto& na = *a.m_vertexNormals;
    const auto& nb = *b.m_vertexNormals;
    int32_t shared = 0;
    const auto add = [](VertexNormal& to, const VertexNormal& from) {
        to.m_x += from.m_x;
        to.m_y += from.m_y;
        to.m_z += from.m_z;
        to.m_c += from.m_c;
    };
    for (int32_t j = 0; j < a.m_vertexCount; ++j) {
        if (na[j].m_c == 0) {
            continue;
        }
        const int32_t x = a.m_vertexX[j] - dx;
        const int32_t y = a.m_vertexY[j] - dy;
        const int32_t z = a.m_vertexZ[j] - dz;
        if (y > b.m_maxY || x < b.m_minX || x > b.m_maxX || z < b.m_minZ || z > b.m_maxZ) {
            continue;
        }
        for (int32_t k = 0; k < b.m_vertexCount; ++k) {
            if (b.m_vertexX[k] != x || b.m_vertexY[k] != y || b.m_vertexZ[k] != z || nb[k].m_c == 0) {
                continue;
            }
            if (out.mergedA[size_t(j)].m_c == 0) {
                out.mergedA[size_t(j)] = na[j];
            }
            if (out.mergedB[size_t(k)].m_c == 0) {
                out.mergedB[size_t(k)] = nb[k];
            }
            add(out.mergedA[size_t(j)], nb[k]);
            add(out.mergedB[size_t(k)], na[j]);
            stampA[size_t(j)] = true;
            stampB[size_t(k)] = true;
            ++shared;
        }
    }
    const auto types = [&](const ModelUnlit& m, const std::vector<bool>& stamps) {
        std::vector<int8_t> result(size_t(m.m_faceCount));
        for (int32_t f = 0; f < m.m_faceCount; ++f) {
            const bool buried = stamps[size_t(m.m_faceA[f])] && stamps[size_t(m.m_faceB[f])] &&
                                stamps[size_t(m.m_faceC[f])];
            result[size_t(f)] = shared >= 3 && hide && buried ? 2 : 0;
        }
        return result;
    };
    out.typesA = types(a, stampA);
    out.typesB = types(b, stampB);
    return out;
}

std::vector<std::array<int32_t, 4>> MergedOf(const ModelUnlit& m)
{
    std::vector<std::array<int32_t, 4>> out(size_t(m.m_vertexCount));
    if (m.m_mergedVertexNormals) {
        for (int32_t v = 0; v < m.m_vertexCount; ++v) {
            out[size_t(v)] = Fields((*m.m_mergedVertexNormals)[v]);
        }
    }
    return out;
}

std::vector<std::array<int32_t, 4>> FieldsOf(const std::vector<VertexNormal>& normals)
{
    std::vector<std::array<int32_t, 4>> out;
    for (const VertexNormal& n : normals) {
        out.push_back(Fields(n));
    }
    return out;
}

std::vector<int8_t> TypesOf(const ModelUnlit& m)
{
    std::vector<int8_t> out(size_t(m.m_faceCount));
    if (m.m_faceRenderTypes) {
        for (int32_t f = 0; f < m.m_faceCount; ++f) {
            out[size_t(f)] = (*m.m_faceRenderTypes)[f];
        }
    }
    return out;
}

// Vertices on a coarse grid, so that many coincide; the first `far` of
// them lie away (at x + farX) from the other model and are used by faces of their own.
vmk::shared_ptr<ModelUnlit> RandomModel(std::mt19937& random, int32_t vertices, int32_t faces, int32_t far = 0, int32_t farX = 100000)
{
    std::vector<Vertex> positions(static_cast<size_t>(far + vertices));
    for (size_t i = 0; i < positions.size(); ++i) {
        const int32_t x = int32_t(random() % 6) * 32 + (int32_t(i) < far ? farX : 0);
        positions[i] = {x, -int32_t(random() % 4) * 32, int32_t(random() % 6) * 32};
    }
    std::vector<Face> corners;
    for (int32_t f = 0; f + 2 < far; f += 3) {
        corners.push_back({f, f + 1, f + 2});
    }
    for (int32_t f = 0; f < faces; ++f) {
        corners.push_back({far + int32_t(random() % uint32_t(vertices)), far + int32_t(random() % uint32_t(vertices)),
                           far + int32_t(random() % uint32_t(vertices))});
    }
    return MakeModel(positions, corners);
}

TEST(ModelUnlitLightingTest, MergedNormalsMatchAScanOnRandomTouchingModels)
{
    ModelUnlit::ResetMergeStamps();
    std::mt19937 random(11);
    for (int32_t round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Round 0 shares vertices past the stamps' first size (10,000).
        const int32_t size = int32_t(10 + random() % 150);
        const int32_t far = round == 0 ? 10200 : 0;
        vmk::shared_ptr<ModelUnlit> a = RandomModel(random, size, size * 2, far);
        vmk::shared_ptr<ModelUnlit> b = RandomModel(random, size, size * 2, far, -100000);
        const int32_t dx = int32_t(random() % 3) * 32;
        const int32_t dz = int32_t(random() % 3) * 32;
        const bool hide = round % 2 == 0;
        a->ComputeBounds();
        b->ComputeBounds();
        a->CalculateNormals();
        b->CalculateNormals();
        const BruteMerge expected = MergeByScan(*a, *b, dx, 0, dz, hide);
        a->MergeNormals(*b, dx, 0, dz, hide);
        EXPECT_EQ(MergedOf(*a), FieldsOf(expected.mergedA));
        EXPECT_EQ(MergedOf(*b), FieldsOf(expected.mergedB));
        EXPECT_EQ(TypesOf(*a), expected.typesA);
        EXPECT_EQ(TypesOf(*b), expected.typesB);
    }
}

TEST(ModelUnlitLightingTest, ModelsTouchingInTwoVerticesHideNothing)
{
    // Two squares side by side sharing an edge (two vertices).
    const std::vector<Face> halves = {{0, 1, 2}, {0, 2, 3}};
    vmk::shared_ptr<ModelUnlit> a = MakeModel({{0, 0, 0}, {0, 0, 128}, {128, 0, 128}, {128, 0, 0}}, halves);
    vmk::shared_ptr<ModelUnlit> b = MakeModel({{0, 0, 0}, {0, 0, 128}, {128, 0, 128}, {128, 0, 0}}, halves);
    a->MergeNormals(*b, 128, 0, 0, true);
    EXPECT_FALSE(a->m_faceRenderTypes);
    EXPECT_FALSE(b->m_faceRenderTypes);
    ASSERT_TRUE(a->m_mergedVertexNormals);
    EXPECT_EQ((*a->m_mergedVertexNormals)[2].m_c, (*a->m_vertexNormals)[2].m_c + (*b->m_vertexNormals)[1].m_c);
    EXPECT_EQ((*a->m_mergedVertexNormals)[0].m_c, 0);

    // Laid on top of each other, every face is buried and hidden.
    a->MergeNormals(*b, 0, 0, 0, true);
    ASSERT_TRUE(a->m_faceRenderTypes);
    EXPECT_EQ((*a->m_faceRenderTypes)[0], 2);
    EXPECT_EQ((*b->m_faceRenderTypes)[1], 2);
}

} // namespace unlit_lighting_test
} // namespace
