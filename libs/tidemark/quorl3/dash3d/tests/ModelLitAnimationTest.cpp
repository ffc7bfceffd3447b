#include "libs/math/Matrix4x4.h"
#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"
#include "libs/tidemark/quorl3/dash3d/Skeleton.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "tests/support/content/AnimWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// Named inside the anonymous namespace: unity builds put several test
// files into one translation unit.
namespace {
namespace lit_animation_test {

using zun::Matrix4x4;
using zun::tidemark::AnimBase;
using zun::tidemark::AnimCurve;
using zun::tidemark::AnimFrame;
using zun::tidemark::AnimFrameGroup;
using zun::tidemark::Bone;
using zun::tidemark::ByteCursor;
using zun::tidemark::ModelLit;
using zun::tidemark::SkeletalAnim;
using zun::tidemark::Skeleton;
using zun::tidemark::Trig;
using namespace zun::testcontent;
using Vertex = std::array<int32_t, 3>;

// Transforms of the test base, by index.
enum : int32_t {
    ORIGIN_NONE,    // origin over label 9, which no vertex carries
    ORIGIN_LABEL_0, // origin over the vertices of label 0
    TRANSLATE_0,
    TRANSLATE_1,
    TRANSLATE_0_TWICE,
    ROTATE_1,
    SCALE_1,
    ALPHA_0,
    ORIGIN_LABEL_1,
    TRANSFORMS
};

vmk::shared_ptr<AnimBase> TestBase()
{
    AnimBaseDesc desc;
    desc.types = {0, 0, 1, 1, 1, 2, 3, 5, 0};
    desc.labels = {{9}, {0}, {0}, {1}, {0, 0}, {1}, {1}, {0}, {1}};
    const Bytes bytes = WriteAnimBase(desc);
    ByteCursor cursor(bytes.data(), bytes.size());
    return vmk::make_shared<AnimBase>(3, cursor);
}

struct Entry {
    int32_t transform;
    int32_t x;
    int32_t y;
    int32_t z;
};

// A group whose frame 0 is `entries` and whose frame 1 is an empty slot.
AnimFrameGroup GroupOf(const std::vector<Entry>& entries)
{
    AnimFrameGroup group;
    group.m_frames = vmk::Array<AnimFrame>(2);
    AnimFrame& frame = group.m_frames[0];
    frame.m_base = TestBase();
    frame.m_count = int32_t(entries.size());
    frame.m_transforms = vmk::Array<int32_t>(entries.size());
    frame.m_argX = vmk::Array<int32_t>(entries.size());
    frame.m_argY = vmk::Array<int32_t>(entries.size());
    frame.m_argZ = vmk::Array<int32_t>(entries.size());
    for (size_t e = 0; e < entries.size(); ++e) {
        frame.m_transforms[e] = entries[e].transform;
        frame.m_argX[e] = entries[e].x;
        frame.m_argY[e] = entries[e].y;
        frame.m_argZ[e] = entries[e].z;
    }
    return group;
}

// Vertices 0 and 1 carry label 0, vertices 2 and 3 label 1; face 0 label
// 0 (alpha 200) and face 1 label 0 (alpha 250).
vmk::shared_ptr<ModelLit> TestModel(const std::vector<Vertex>& vertices = {{0, 0, 0}, {10, 20, 30}, {110, 5, 10},
                                                                           {10, 5, 110}})
{
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = int32_t(vertices.size());
    model->m_vertexX = ModelLit::IntArray(vertices.size());
    model->m_vertexY = ModelLit::IntArray(vertices.size());
    model->m_vertexZ = ModelLit::IntArray(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        model->m_vertexX[i] = vertices[i][0];
        model->m_vertexY[i] = vertices[i][1];
        model->m_vertexZ[i] = vertices[i][2];
    }
    model->m_vertexLabelGroups = vmk::make_shared<ModelLit::IntArrayList>(2);
    (*model->m_vertexLabelGroups)[0] = ModelLit::IntArray(2);
    (*model->m_vertexLabelGroups)[0][1] = 1;
    (*model->m_vertexLabelGroups)[1] = ModelLit::IntArray(2);
    (*model->m_vertexLabelGroups)[1][0] = 2;
    (*model->m_vertexLabelGroups)[1][1] = 3;
    model->m_faceCount = 2;
    model->m_faceLabelGroups = vmk::make_shared<ModelLit::IntArrayList>(1);
    (*model->m_faceLabelGroups)[0] = ModelLit::IntArray(2);
    (*model->m_faceLabelGroups)[0][1] = 1;
    model->m_faceAlphas = vmk::make_shared<ModelLit::ByteArray>(2);
    (*model->m_faceAlphas)[0] = 200;
    (*model->m_faceAlphas)[1] = 250;
    return model;
}

std::vector<Vertex> VerticesOf(const ModelLit& model)
{
    std::vector<Vertex> vertices;
    for (int32_t i = 0; i < model.m_vertexCount; ++i) {
        vertices.push_back({model.m_vertexX[i], model.m_vertexY[i], model.m_vertexZ[i]});
    }
    return vertices;
}

TEST(ModelLitAnimationTest, FrameTransforms)
{
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::vector<Vertex> vertices;
        std::array<uint8_t, 2> alphas = {200, 250};
    };
    const Case cases[] = {
        {"a translate by nothing", {{TRANSLATE_0, 0, 0, 0}}, {{0, 0, 0}, {10, 20, 30}, {110, 5, 10}, {10, 5, 110}}},
        {"translate", {{TRANSLATE_1, 1, -2, 3}}, {{0, 0, 0}, {10, 20, 30}, {111, 3, 13}, {11, 3, 113}}},
        {"a label listed twice moves twice",
         {{TRANSLATE_0_TWICE, 1, 0, 0}},
         {{2, 0, 0}, {12, 20, 30}, {110, 5, 10}, {10, 5, 110}}},
        // About the origin (10, 0, 10): (100, y, 0) turns to (0, y, -100)
        // and (0, y, 100) to (99, y, 0) (the sine table's 65535).
        {"a quarter turn about y",
         {{ORIGIN_NONE, 10, 0, 10}, {ROTATE_1, 0, 64, 0}},
         {{0, 0, 0}, {10, 20, 30}, {10, 5, -90}, {109, 5, 10}}},
        // Only the low 8 bits of an argument turn: 256 + 64 is 64.
        {"angles wrap at a turn",
         {{ORIGIN_NONE, 10, 0, 10}, {ROTATE_1, 0, 256 + 64, 0}},
         {{0, 0, 0}, {10, 20, 30}, {10, 5, -90}, {109, 5, 10}}},
        {"a half turn about z",
         {{ORIGIN_NONE, 10, 5, 10}, {ROTATE_1, 0, 0, 128}},
         {{0, 0, 0}, {10, 20, 30}, {-90, 5, 10}, {10, 5, 110}}},
        {"a quarter turn about x",
         {{ORIGIN_NONE, 10, 5, 10}, {ROTATE_1, 64, 0, 0}},
         {{0, 0, 0}, {10, 20, 30}, {110, 5, 10}, {10, -95, 10}}},
        {"scale doubles x about the origin",
         {{ORIGIN_NONE, 100, 0, 0}, {SCALE_1, 256, 128, 128}},
         {{0, 0, 0}, {10, 20, 30}, {120, 5, 10}, {-80, 5, 110}}},
        // x - ox = -3 halves to -1 (towards zero); 10 to 5.
        {"scale halves x towards zero",
         {{ORIGIN_NONE, 13, 0, 0}, {SCALE_1, 64, 128, 128}},
         {{0, 0, 0}, {10, 20, 30}, {61, 5, 10}, {12, 5, 110}}},
        // The mean of label 0's vertices (5, 10, 15) plus the arguments;
        // a scale by 0 then gathers label 1 there.
        {"origin at the mean of its vertices",
         {{ORIGIN_LABEL_0, 1, 1, 1}, {SCALE_1, 0, 0, 0}},
         {{0, 0, 0}, {10, 20, 30}, {6, 11, 16}, {6, 11, 16}}},
        {"alpha down", {{ALPHA_0, -32, 0, 0}}, {{0, 0, 0}, {10, 20, 30}, {110, 5, 10}, {10, 5, 110}}, {0, 0}},
        {"alpha up", {{ALPHA_0, 10, 0, 0}}, {{0, 0, 0}, {10, 20, 30}, {110, 5, 10}, {10, 5, 110}}, {255, 255}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelLit> model = TestModel();
        model->CalculateBounds();
        model->m_changed = false;
        model->ApplyFrame(GroupOf(test.entries), 0);
        EXPECT_EQ(VerticesOf(*model), test.vertices);
        EXPECT_EQ((*model->m_faceAlphas)[0], test.alphas[0]);
        EXPECT_EQ((*model->m_faceAlphas)[1], test.alphas[1]);
        EXPECT_EQ(model->m_boundsState, 0);
        EXPECT_TRUE(model->m_changed);
    }
}

TEST(ModelLitAnimationTest, FramesThatApplyNothing)
{
    const AnimFrameGroup group = GroupOf({{TRANSLATE_0, 5, 5, 5}});
    const std::vector<Vertex> still = VerticesOf(*TestModel());
    struct Case {
        const char* name;
        int32_t frame;
        bool cachesReset;
    };
    const Case cases[] = {
        {"frame -1", -1, false},
        {"an empty slot", 1, true},
        {"a frame past the group", 2, true},
        {"a negative frame", -7, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelLit> model = TestModel();
        model->m_changed = false;
        model->ApplyFrame(group, test.frame);
        EXPECT_EQ(VerticesOf(*model), still);
        EXPECT_EQ(model->m_changed, test.cachesReset);
    }
    // A model without label groups is not animated.
    vmk::shared_ptr<ModelLit> unlabelled = TestModel();
    unlabelled->m_vertexLabelGroups = nullptr;
    unlabelled->m_changed = false;
    unlabelled->ApplyFrame(group, 0);
    EXPECT_EQ(VerticesOf(*unlabelled), still);
    EXPECT_FALSE(unlabelled->m_changed);
}

TEST(ModelLitAnimationTest, MaskedFramesSplitTheTransforms)
{
    const std::vector<Entry> entries = {
        {ORIGIN_NONE, 7, 7, 7}, {TRANSLATE_0, 1, 0, 0}, {TRANSLATE_1, 0, 1, 0}, {SCALE_1, 0, 0, 0}};
    struct Case {
        const char* name;
        std::vector<int32_t> mask;
        int32_t flag;
        std::vector<Vertex> vertices;
    };
    const Case cases[] = {
        // Flag 0: the transforms outside the mask (and origins).
        {"flag 0", {TRANSLATE_1, SCALE_1}, 0, {{1, 0, 0}, {11, 20, 30}, {110, 5, 10}, {10, 5, 110}}},
        // Flag 1: the transforms in the mask (and origins): the scale by 0
        // gathers label 1 at the origin the first entry set.
        {"flag 1", {TRANSLATE_1, SCALE_1}, 1, {{0, 0, 0}, {10, 20, 30}, {7, 7, 7}, {7, 7, 7}}},
        // An origin in the mask is applied under flag 0 all the same.
        {"origin in the mask", {ORIGIN_NONE, TRANSLATE_0}, 0, {{0, 0, 0}, {10, 20, 30}, {7, 7, 7}, {7, 7, 7}}},
        // Past the mask's end every transform counts as outside it.
        {"past the mask", {TRANSLATE_0}, 1, {{1, 0, 0}, {11, 20, 30}, {110, 5, 10}, {10, 5, 110}}},
        {"empty mask", {}, 0, {{1, 0, 0}, {11, 20, 30}, {7, 7, 7}, {7, 7, 7}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelLit> model = TestModel();
        model->ApplyFrameMasked(GroupOf(entries), 0, test.mask, test.flag);
        EXPECT_EQ(VerticesOf(*model), test.vertices);
    }
}

// The frame transforms as they are defined, one vertex and one turn at a
// time, each coordinate limited on every store: what the engine's loops
// (one per set of turns, four vertices at a time or one, the in-range
// store, the skipped unused origins) must give to the last unit.
class DefinedFrame {
public:
    DefinedFrame(std::vector<Vertex> vertices, std::vector<std::vector<int32_t>> groups)
        : m_vertices(std::move(vertices)), m_groups(std::move(groups))
    {
    }

    // Entries of the test base; under a mask (ascending) the flag picks the
    // entries in it (1) or outside it (0), origins always.
    void Apply(const std::vector<Entry>& entries, const std::vector<int32_t>& mask, int32_t flag)
    {
        static const std::vector<std::vector<int32_t>> LABELS = {{9}, {0}, {0}, {1}, {0, 0}, {1}, {1}, {0}, {1}};
        static const int32_t KINDS[] = {0, 0, 1, 1, 1, 2, 3, 5, 0};
        m_origin = {};
        size_t cursor = 0;
        for (const Entry& entry : entries) {
            while (cursor < mask.size() && entry.transform > mask[cursor]) {
                ++cursor;
            }
            const bool inMask = cursor < mask.size() && mask[cursor] == entry.transform;
            const int32_t kind = KINDS[entry.transform];
            if (mask.empty() || kind == AnimBase::ORIGIN || inMask == (flag != 0)) {
                Transform(kind, LABELS[size_t(entry.transform)], entry.x, entry.y, entry.z);
            }
        }
    }

    const std::vector<Vertex>& Vertices() const { return m_vertices; }

private:
    static int32_t Limited(int64_t value)
    {
        return int32_t(std::clamp<int64_t>(value, -ModelLit::MAX_COORDINATE, ModelLit::MAX_COORDINATE));
    }

    void Transform(int32_t kind, const std::vector<int32_t>& labels, int32_t a, int32_t b, int32_t c)
    {
        std::vector<size_t> indices;
        for (const int32_t label : labels) {
            if (size_t(label) < m_groups.size()) {
                indices.insert(indices.end(), m_groups[size_t(label)].begin(), m_groups[size_t(label)].end());
            }
        }
        if (kind == AnimBase::ORIGIN) {
            std::array<int64_t, 3> sum = {};
            for (const size_t i : indices) {
                for (int k = 0; k < 3; ++k) {
                    sum[k] += m_vertices[i][k];
                }
            }
            const int64_t args[3] = {a, b, c};
            for (int k = 0; k < 3; ++k) {
                m_origin[k] = indices.empty() ? args[k] : Limited(args[k] + sum[k] / int64_t(indices.size()));
            }
            return;
        }
        const int32_t* pSin = Trig::GetSinTable();
        const int32_t* pCos = Trig::GetCosTable();
        const auto turn = [&](int64_t& u, int64_t& v, int32_t angle) {
            if (angle != 0) {
                const int64_t turnedU = (v * pSin[angle] + u * pCos[angle]) >> 16;
                v = (v * pCos[angle] - u * pSin[angle]) >> 16;
                u = turnedU;
            }
        };
        for (const size_t i : indices) {
            Vertex& vertex = m_vertices[i];
            int64_t x = vertex[0];
            int64_t y = vertex[1];
            int64_t z = vertex[2];
            if (kind == AnimBase::TRANSLATE) {
                x += a;
                y += b;
                z += c;
            } else if (kind == AnimBase::ROTATE) {
                x -= m_origin[0];
                y -= m_origin[1];
                z -= m_origin[2];
                turn(x, y, (c & 0xFF) * 8);
                turn(z, y, (a & 0xFF) * 8);
                turn(x, z, (b & 0xFF) * 8);
                x += m_origin[0];
                y += m_origin[1];
                z += m_origin[2];
            } else if (kind == AnimBase::SCALE) {
                x = (x - m_origin[0]) * a / 128 + m_origin[0];
                y = (y - m_origin[1]) * b / 128 + m_origin[1];
                z = (z - m_origin[2]) * c / 128 + m_origin[2];
            }
            vertex = {Limited(x), Limited(y), Limited(z)};
        }
    }

    std::vector<Vertex> m_vertices;
    std::vector<std::vector<int32_t>> m_groups;
    std::array<int64_t, 3> m_origin = {};
};

TEST(ModelLitAnimationTest, FramesMatchTheirDefinitionAtTheEdges)
{
    constexpr int32_t MAX = ModelLit::MAX_COORDINATE;
    constexpr int32_t BIG = std::numeric_limits<int32_t>::max();
    constexpr int32_t SMALL = std::numeric_limits<int32_t>::min();
    struct Model {
        std::vector<Vertex> vertices;
        // Label 1's vertices (label 0 has vertices 0 and 1).
        std::vector<int32_t> label1;
    };
    const std::vector<Vertex> edges = {{MAX, -MAX, MAX - 1}, {-MAX, MAX, 0},     {MAX - 5, 7, 1 - MAX},
                                       {123456, -654321, MAX / 2}, {MAX, MAX, MAX}, {-MAX, -MAX, -MAX},
                                       {0, 0, 0},          {-1, 1, -1},          {MAX / 3, -MAX / 5, 77},
                                       {1 - MAX, MAX - 2, -3}, {40000, 50000, -60000}};
    std::vector<Vertex> outside = edges;
    outside[7] = {BIG, SMALL, MAX + 1};
    const Model models[] = {
        {{{0, 0, 0}, {10, 20, 30}, {110, 5, 10}, {10, 5, 110}}, {2, 3}},
        // Two runs of four consecutive vertices and one left over.
        {edges, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Ascending fours with gaps.
        {edges, {2, 4, 6, 8, 3, 5, 7, 9, 10}},
        // Runs out of order, and a vertex listed twice (moved twice).
        {edges, {5, 3, 4, 6, 7, 8, 8, 9, 2, 10}},
        // Coordinates past the range (no decoder gives them): those four
        // move one by one.
        {outside, {2, 3, 4, 5, 6, 7, 8, 9}},
    };
    std::vector<std::vector<Entry>> frames = {
        {{TRANSLATE_0, BIG, SMALL, MAX}, {TRANSLATE_1, -1, 1, -2 * MAX}, {TRANSLATE_0_TWICE, SMALL, BIG, 0}},
        {{TRANSLATE_1, MAX, -MAX, 1}, {TRANSLATE_1, -MAX - 1, MAX + 1, 0}},
        {{ORIGIN_LABEL_0, MAX, -MAX, 3}, {SCALE_1, BIG, SMALL, 255}},
        {{ORIGIN_NONE, -MAX, 5, MAX}, {SCALE_1, 0, -128, 1 << 20}},
        // An origin then a move of its vertices: the rotation turns about
        // the mean from before the move; the origins after it are unused.
        {{ORIGIN_LABEL_0, 1, 2, 3}, {TRANSLATE_0, 500, -500, 7}, {ROTATE_1, 64, 32, 16},
         {ORIGIN_NONE, 9, 9, 9}, {ORIGIN_LABEL_0, 0, 0, 0}},
        // An origin overridden before any rotation uses it; a later scale
        // uses the second.
        {{ORIGIN_NONE, 100, 100, 100}, {ORIGIN_LABEL_0, -7, 0, 7}, {TRANSLATE_1, 3, 3, 3}, {SCALE_1, 130, 127, 64}},
        // The mean of label 1's vertices, then a turn about it.
        {{ORIGIN_LABEL_1, -3, 0, MAX}, {ROTATE_1, 10, 20, 30}, {ORIGIN_LABEL_1, 0, 0, 0}, {SCALE_1, 64, 64, 64}},
    };
    // Every set of turns, with argument steps at the table's edges.
    const int32_t steps[] = {1, 255, 256 + 64, -1, 128};
    for (int32_t turns = 0; turns < 8; ++turns) {
        const int32_t step = steps[turns % 5];
        frames.push_back({{ORIGIN_LABEL_0, turns, -turns, 0},
                          {ROTATE_1, (turns & 2) != 0 ? step : 0, (turns & 4) != 0 ? step : 256,
                           (turns & 1) != 0 ? step : 0}});
    }
    struct Mask {
        std::vector<int32_t> transforms;
        int32_t flag;
    };
    const Mask masks[] = {{{}, 0}, {{ROTATE_1, SCALE_1}, 0}, {{ROTATE_1, SCALE_1}, 1}, {{TRANSLATE_0}, 1}};
    for (const bool wide : {true, false}) {
        ModelLit::SetWideLoops(wide);
        for (size_t m = 0; m < std::size(models); ++m) {
            for (size_t f = 0; f < frames.size(); ++f) {
                for (const Mask& mask : masks) {
                    SCOPED_TRACE(testing::Message() << (wide ? "wide" : "plain") << " loops, model " << m << ", frame "
                                                    << f << ", mask of " << mask.transforms.size() << ", flag "
                                                    << mask.flag);
                    const std::vector<int32_t>& label1 = models[m].label1;
                    DefinedFrame defined(models[m].vertices, {{0, 1}, label1});
                    defined.Apply(frames[f], mask.transforms, mask.flag);
                    vmk::shared_ptr<ModelLit> model = TestModel(models[m].vertices);
                    ModelLit::IntArray& group = (*model->m_vertexLabelGroups)[1];
                    group = ModelLit::IntArray(label1.size());
                    std::copy(label1.begin(), label1.end(), group.data());
                    model->ApplyFrameMasked(GroupOf(frames[f]), 0, mask.transforms, mask.flag);
                    EXPECT_EQ(VerticesOf(*model), defined.Vertices());
                }
            }
        }
    }
    ModelLit::SetWideLoops(true);
}

// A column-vector matrix (row r, column c at m[c][r]) from rows.
Matrix4x4 FromRows(const std::array<std::array<float, 4>, 4>& rows)
{
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[c][r] = rows[r][c];
        }
    }
    return m;
}

// The skin of `weights` over `matrices` in double precision, as the
// skinning defines it: model y and z point the other way.
Vertex DoubleSkin(const Vertex& v, const std::vector<std::pair<Matrix4x4, int32_t>>& bones)
{
    const double p[4] = {double(v[0]), -double(v[1]), -double(v[2]), 1.0};
    double out[3] = {};
    for (const auto& [matrix, weight] : bones) {
        for (int r = 0; r < 3; ++r) {
            double sum = 0;
            for (int c = 0; c < 4; ++c) {
                sum += double(matrix.m[c][r]) * p[c];
            }
            out[r] += sum * weight / 255.0;
        }
    }
    return {int32_t(std::trunc(out[0])), -int32_t(std::trunc(out[1])), -int32_t(std::trunc(out[2]))};
}

TEST(ModelLitAnimationTest, SkinningWeighsTheBonesMatrices)
{
    const Matrix4x4 turn = FromRows({{{0, 0, 1, 40}, {0, 1, 0, -17}, {-1, 0, 0, 3}, {0, 0, 0, 1}}});
    const Matrix4x4 shift = FromRows({{{1, 0, 0, 100}, {0, 0.5f, 0, 60}, {0, 0, 2, -80}, {0, 0, 0, 1}}});
    Skeleton skeleton;
    for (const Matrix4x4* pSkin : {&turn, &shift}) {
        auto bone = vmk::make_shared<Bone>(1);
        bone->m_skin = *pSkin;
        bone->m_skinStale = false;
        skeleton.m_bones.push_back(bone);
    }
    struct Case {
        const char* name;
        std::vector<int32_t> bones;
        std::vector<int32_t> weights;
    };
    const Case cases[] = {
        {"two bones 128 and 127", {0, 1}, {128, 127}},
        {"one bone of weight 255", {0}, {255}},
        {"the other bone alone", {1}, {255}},
        {"a bone past the skeleton adds nothing", {1, 5}, {255, 255}},
    };
    const std::vector<Vertex> vertices = {{123, -457, 789}, {-1001, 3, 17}, {0, 0, 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelLit> model = TestModel(vertices);
        model->m_skinBones = vmk::make_shared<ModelLit::IntArrayList>(3);
        model->m_skinWeights = vmk::make_shared<ModelLit::IntArrayList>(3);
        for (int32_t v = 0; v < 2; ++v) {
            (*model->m_skinBones)[v] = ModelLit::IntArray(test.bones.size());
            (*model->m_skinWeights)[v] = ModelLit::IntArray(test.weights.size());
            for (size_t j = 0; j < test.bones.size(); ++j) {
                (*model->m_skinBones)[v][j] = test.bones[j];
                (*model->m_skinWeights)[v][j] = test.weights[j];
            }
        }
        model->ApplyBonePose(skeleton, 0);
        for (int32_t v = 0; v < 2; ++v) {
            std::vector<std::pair<Matrix4x4, int32_t>> weighted;
            for (size_t j = 0; j < test.bones.size(); ++j) {
                if (test.bones[j] < 2) {
                    weighted.push_back({test.bones[j] == 0 ? turn : shift, test.weights[j]});
                }
            }
            const Vertex expected = DoubleSkin(vertices[size_t(v)], weighted);
            const Vertex actual = VerticesOf(*model)[size_t(v)];
            for (int axis = 0; axis < 3; ++axis) {
                // Single precision may land one unit off near a boundary.
                EXPECT_NEAR(actual[size_t(axis)], expected[size_t(axis)], 1) << "vertex " << v << " axis " << axis;
            }
        }
        // A vertex without bones keeps its place.
        EXPECT_EQ(VerticesOf(*model)[2], vertices[2]);
    }

    // A vertex none of whose bones exist, and a matrix of NaNs, leave the
    // vertex where it is; huge values are held at the coordinate cap.
    Skeleton broken;
    auto nan = vmk::make_shared<Bone>(1);
    nan->m_skin = FromRows({{{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}, {0, 1e30f, 0, 0}, {0, 0, 1, 0},
                             {0, 0, 0, 1}}});
    nan->m_skinStale = false;
    broken.m_bones.push_back(nan);
    vmk::shared_ptr<ModelLit> model = TestModel({{5, 6, 7}, {8, 9, 10}});
    model->m_skinBones = vmk::make_shared<ModelLit::IntArrayList>(2);
    model->m_skinWeights = vmk::make_shared<ModelLit::IntArrayList>(2);
    for (int32_t v = 0; v < 2; ++v) {
        (*model->m_skinBones)[v] = ModelLit::IntArray(1);
        (*model->m_skinBones)[v][0] = v == 0 ? 0 : 9;
        (*model->m_skinWeights)[v] = ModelLit::IntArray(1);
        (*model->m_skinWeights)[v][0] = 255;
    }
    model->ApplyBonePose(broken, 0);
    EXPECT_EQ(VerticesOf(*model), (std::vector<Vertex>{{5, ModelLit::MAX_COORDINATE, 7}, {8, 9, 10}}));
}

vmk::shared_ptr<AnimCurve> ConstantCurve(float value)
{
    CurveDesc desc;
    desc.keys = {CurveKeyDesc{0, value}};
    Bytes bytes;
    AppendCurve(bytes, desc);
    ByteCursor cursor(bytes.data(), bytes.size());
    auto curve = vmk::make_shared<AnimCurve>();
    EXPECT_EQ(curve->Decode(cursor), 1);
    return curve;
}

TEST(ModelLitAnimationTest, SkeletalAlphaAndAPoseOfTheBaseSkeleton)
{
    struct Case {
        const char* name;
        float value;
        std::array<uint8_t, 2> alphas;
    };
    const Case cases[] = {
        // 0.1 x 255 + 200 = 225.5, rounded half away from zero.
        {"a small rise", 0.1f, {226, 255}},
        {"down past 0", -1.0f, {0, 0}},
        {"up past 255", 1.0f, {255, 255}},
        {"nothing", 0.0f, {200, 250}},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), {200, 250}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SkeletalAnim anim(1);
        anim.m_base = TestBase();
        anim.m_transformCurves.resize(TRANSFORMS);
        anim.m_transformCurves[ALPHA_0] = {ConstantCurve(test.value)};
        // A curve on a transform that is not an alpha changes nothing.
        anim.m_transformCurves[TRANSLATE_0] = {ConstantCurve(0.5f)};
        anim.m_hasAlphaTransform = true;
        vmk::shared_ptr<ModelLit> model = TestModel();
        model->m_changed = false;
        model->ApplySkeletalAnim(anim, 3);
        EXPECT_EQ((*model->m_faceAlphas)[0], test.alphas[0]);
        EXPECT_EQ((*model->m_faceAlphas)[1], test.alphas[1]);
        EXPECT_TRUE(model->m_changed);
    }

    // A still animation on a one-bone skeleton: the skin is the identity
    // and a skinned vertex stays.
    AnimBaseDesc base;
    base.types = {0};
    base.labels = {{0}};
    base.skeleton = SkeletonDesc{1, {BoneDesc{-1, {PoseMatrix(0, 0, 0, {1, 1, 1}, {3, 4, 5})}}}};
    const Bytes animBytes = WriteSkeletalAnim(SkeletalAnimDesc{});
    const Bytes baseBytes = WriteAnimBase(base);
    SkeletalAnim still(2);
    ASSERT_TRUE(still.Decode(animBytes.data(), animBytes.size(), baseBytes.data(), baseBytes.size()));
    vmk::shared_ptr<ModelLit> model = TestModel({{50, -60, 70}});
    model->m_skinBones = vmk::make_shared<ModelLit::IntArrayList>(1);
    model->m_skinWeights = vmk::make_shared<ModelLit::IntArrayList>(1);
    (*model->m_skinBones)[0] = ModelLit::IntArray(1);
    (*model->m_skinWeights)[0] = ModelLit::IntArray(1);
    (*model->m_skinWeights)[0][0] = 255;
    model->ApplySkeletalAnim(still, 0);
    const Vertex moved = VerticesOf(*model)[0];
    EXPECT_NEAR(moved[0], 50, 1);
    EXPECT_NEAR(moved[1], -60, 1);
    EXPECT_NEAR(moved[2], 70, 1);
}

} // namespace lit_animation_test
} // namespace
