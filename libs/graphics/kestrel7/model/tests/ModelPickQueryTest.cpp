// The model pick query: points and segments against the projected triangles
// of batch instances, the bounding rectangle, coarse mode, part selection by
// model id, animated poses, vertices behind or at the camera and projected
// points far off screen, and the debug mode's triangles and rectangles.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/ModelPickQuery.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveStyle.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;

using PickTriangle = std::array<std::array<int16_t, 2>, 3>;

// One batch of `triangles` at z 0, triangle i being part i with model id
// ids[i]; positions ready for picking.
std::unique_ptr<GeometryBatchInstance> MakePickInstance(const std::vector<PickTriangle>& triangles,
                                                    const std::vector<int32_t>& ids)
{
    auto instance = std::make_unique<GeometryBatchInstance>(nullptr, static_cast<uint32_t>(triangles.size()));
    GeometryBodyDesc desc;
    desc.lods.emplace_back();
    for (const PickTriangle& triangle : triangles) {
        for (const auto& corner : triangle) {
            desc.lods[0].push_back(static_cast<uint16_t>(desc.vertices.size()));
            GeometryVertexDesc vertex;
            vertex.position = {corner[0], corner[1], 0};
            desc.vertices.push_back(vertex);
        }
        desc.faceColours.push_back(0x03C0);
    }
    GeometryBatch& batch = instance->GetBatch();
    const Bytes bytes = WriteGeometryBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    EXPECT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
    for (size_t i = 0; i < ids.size(); ++i) {
        BatchPartRecord part;
        part.m_modelID = ids[i];
        const int32_t first = static_cast<int32_t>(i * 3);
        for (auto& range : part.m_lodRanges) {
            range = {first, first + 3};
        }
        part.m_firstVertex = first;
        part.m_vertexEnd = first + 3;
        instance->GetParts().push_back(part);
    }
    batch.CreateSecondaryVertexBuffers();
    return instance;
}

// Model units of +-100 span the 100 x 100 viewport: a vertex (x, y) lands
// on pixel (x / 2 + 50, y / 2 + 50).
Matrix4x4 PickWorld()
{
    Matrix4x4 world = Matrix4x4::Identity();
    world.m[0][0] = world.m[1][1] = world.m[2][2] = 0.01f;
    return world;
}

class ModelPickQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_query.viewportWidth = 100;
        m_query.viewportHeight = 100;
        // Corners at pixels (20, 20), (80, 20), (20, 80).
        m_instance = MakePickInstance({{{{-60, -60}, {60, -60}, {-60, 60}}}}, {-1});
        m_instances = {m_instance.get()};
    }

    bool PointHits(int32_t x, int32_t y, uint32_t flags = 0)
    {
        m_query.pointMode = true;
        m_query.point = {x, y};
        return m_query.TestModel(PickWorld(), m_instances, flags, ModelPickQuery::ALL_MODELS);
    }
    bool SegmentHits(PickPoint a, PickPoint b)
    {
        m_query.pointMode = false;
        m_query.segmentStart = a;
        m_query.segmentEnd = b;
        return m_query.TestModel(PickWorld(), m_instances, 0, ModelPickQuery::ALL_MODELS);
    }

    ModelPickQuery m_query;
    std::unique_ptr<GeometryBatchInstance> m_instance;
    std::vector<GeometryBatchInstance*> m_instances;
};

TEST_F(ModelPickQueryTest, PointsAgainstTheRectangleAndTheTriangle)
{
    struct Case {
        int32_t x, y;
        bool coarseHit;
        bool hit;
    };
    const Case cases[] = {
        {30, 30, true, true},    // inside
        {50, 50, true, false},   // on the long edge: no hit
        {20, 50, true, false},   // on the left edge
        {79, 79, true, false},   // in the rectangle, outside the triangle
        {80, 50, true, false},   // on the rectangle's right edge: passes the rectangle test
        {81, 50, false, false},  // just right of it
        {50, 19, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(PointHits(c.x, c.y, ModelPickQuery::COARSE), c.coarseHit);
        EXPECT_EQ(PointHits(c.x, c.y), c.hit);
    }
    const PickRect& rect = m_query.GetLastRect();
    EXPECT_EQ(rect.x, 20);
    EXPECT_EQ(rect.y, 20);
    EXPECT_EQ(rect.width, 60);
    EXPECT_EQ(rect.height, 60);
}

TEST_F(ModelPickQueryTest, SegmentsAgainstTheTriangle)
{
    EXPECT_TRUE(SegmentHits({30, 30}, {90, 90})) << "from inside to outside";
    EXPECT_FALSE(SegmentHits({25, 25}, {35, 30})) << "wholly inside touches no edge";
    EXPECT_TRUE(SegmentHits({10, 50}, {90, 50})) << "across";
    EXPECT_FALSE(SegmentHits({85, 10}, {95, 90})) << "beside the rectangle";
    EXPECT_FALSE(SegmentHits({70, 70}, {79, 79})) << "in the rectangle, beyond the long edge";
}

TEST(SegmentTest, IntersectionRules)
{
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {0, 1}, {10, 1})) << "parallel";
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 0}, {10, 0}, {20, 5})) << "a shared end point";
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 0}, {5, 0}, {20, 0})) << "collinear overlap";
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {11, 0}, {20, 0})) << "collinear apart";

    const PickRect rect{10, 10, 10, 10};
    EXPECT_TRUE(SegmentIntersectsRect({0, 15}, {30, 15}, rect)) << "through";
    EXPECT_TRUE(SegmentIntersectsRect({12, 12}, {14, 14}, rect)) << "inside";
    EXPECT_TRUE(SegmentIntersectsRect({20, 0}, {20, 30}, rect)) << "along the right edge";
    EXPECT_FALSE(SegmentIntersectsRect({0, 0}, {5, 30}, rect));
    EXPECT_FALSE(SegmentIntersectsRect({0, 12}, {12, 0}, rect)) << "past the corner";
    EXPECT_TRUE(SegmentIntersectsRect({0, 20}, {20, 0}, rect)) << "through the corner";

    EXPECT_TRUE(SegmentIntersectsTriangle({0, 5}, {20, 5}, {0, 0}, {10, 0}, {0, 10}));
    EXPECT_FALSE(SegmentIntersectsTriangle({1, 1}, {2, 2}, {0, 0}, {10, 0}, {0, 10}));
    EXPECT_FALSE(SegmentIntersectsTriangle({20, 0}, {20, 10}, {0, 0}, {10, 0}, {0, 10}));
}

TEST_F(ModelPickQueryTest, VerticesBehindOrAtTheCameraAreNotVisible)
{
    // Clip w of -1 for every vertex, then of exactly 0.
    for (float w : {-1.0f, 0.0f}) {
        SCOPED_TRACE(w);
        m_query.viewProjection = Matrix4x4::Identity();
        m_query.viewProjection.m[3][3] = w;
        EXPECT_FALSE(PointHits(30, 30, ModelPickQuery::COARSE));
        EXPECT_FALSE(PointHits(30, 30));
        EXPECT_LT(m_query.GetLastRect().width, 0) << "no visible vertex";
        for (const PickPoint& p : m_query.GetScreenPoints()) {
            EXPECT_EQ(p, ModelPickQuery::NOT_VISIBLE);
        }
    }
}

// A camera very near the model's plane projects its corners thousands of
// pixels out: they are clamped, and the edge products keep their signs.
TEST_F(ModelPickQueryTest, FarProjectedPointsAreClampedAndStillHit)
{
    m_query.viewProjection = Matrix4x4::Identity();
    m_query.viewProjection.m[3][3] = 0.0001f;
    // The corners land about 300,000 pixels out and are clamped to the
    // limit; the long edge then runs along x + y = 0.
    EXPECT_TRUE(PointHits(10, -30));
    EXPECT_FALSE(PointHits(40, 40)) << "beyond the long edge";
    for (const PickPoint& p : m_query.GetScreenPoints()) {
        EXPECT_LE(std::abs(p.x), ModelPickQuery::SCREEN_LIMIT);
        EXPECT_LE(std::abs(p.y), ModelPickQuery::SCREEN_LIMIT);
    }
    EXPECT_TRUE(SegmentHits({10, -30}, {40, 40}));
    EXPECT_FALSE(SegmentHits({10, -30}, {12, -31}));
}

// Vertices the index list does not use widen neither the rectangle nor the
// hits, even far from the used ones.
TEST_F(ModelPickQueryTest, UnusedVerticesOfTheWindowStayOutOfTheRectangle)
{
    GeometryBodyDesc desc;
    desc.lods.emplace_back();
    // Used: pixels (20, 20), (80, 20), (20, 80). Unused: (95, 95) before
    // them and (0, 0), (100, 5) after them.
    const std::array<std::array<int16_t, 2>, 6> corners = {{{90, 90}, {-60, -60}, {60, -60}, {-60, 60}, {-100, -100}, {100, -90}}};
    for (const auto& corner : corners) {
        GeometryVertexDesc vertex;
        vertex.position = {corner[0], corner[1], 0};
        desc.vertices.push_back(vertex);
    }
    desc.lods[0] = {1, 2, 3};
    desc.faceColours.push_back(0x03C0);
    auto instance = std::make_unique<GeometryBatchInstance>(nullptr, 1);
    const Bytes bytes = WriteGeometryBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(instance->GetBatch().Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
    instance->GetBatch().CreateSecondaryVertexBuffers();
    std::vector<GeometryBatchInstance*> instances = {instance.get()};

    m_query.pointMode = true;
    m_query.point = {90, 90};
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, ModelPickQuery::COARSE, ModelPickQuery::ALL_MODELS));
    ASSERT_EQ(m_query.GetScreenPoints().size(), corners.size()) << "the window holds every vertex";
    EXPECT_EQ(m_query.GetScreenPoints()[0], (PickPoint{95, 95}));
    const PickRect& rect = m_query.GetLastRect();
    EXPECT_EQ(rect.x, 20);
    EXPECT_EQ(rect.y, 20);
    EXPECT_EQ(rect.width, 60);
    EXPECT_EQ(rect.height, 60);
    m_query.point = {30, 30};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    m_query.pointMode = false;
    m_query.segmentStart = {2, 2};
    m_query.segmentEnd = {99, 6};
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS)) << "between the unused vertices";
}

// Whether `p` lies strictly inside a triangle whose corners are all
// visible: the edge functions in 64 bits, one triangle at a time.
bool ReferencePointHit(std::span<const PickPoint> points, std::span<const uint16_t> indices, PickPoint p)
{
    for (size_t j = 0; j + 3 <= indices.size(); j += 3) {
        const PickPoint a = points[indices[j]];
        const PickPoint b = points[indices[j + 1]];
        const PickPoint c = points[indices[j + 2]];
        if (a == ModelPickQuery::NOT_VISIBLE || b == ModelPickQuery::NOT_VISIBLE || c == ModelPickQuery::NOT_VISIBLE) {
            continue;
        }
        const auto side = [&](PickPoint from, PickPoint to) {
            return int64_t(to.x - from.x) * (p.y - from.y) - int64_t(to.y - from.y) * (p.x - from.x);
        };
        const int64_t e1 = side(a, b);
        const int64_t e2 = side(b, c);
        const int64_t e3 = side(c, a);
        if ((e1 > 0 && e2 > 0 && e3 > 0) || (e1 < 0 && e2 < 0 && e3 < 0)) {
            return true;
        }
    }
    return false;
}

// A whole batch listed by the batch as used but for a few vertices is
// picked without marks and four triangles at a time; the same batch as one
// part (marks, then the rectangle), and posed with the identity (one vertex
// at a time), must give the same points, rectangle and hits, and the hits
// must be those of a plain test of every triangle. A grid of cells with one
// or two triangles each (alternate windings), some vertices left unused.
TEST_F(ModelPickQueryTest, WholeBatchFastPathAgreesWithTheGeneralPath)
{
    struct Case {
        const char* name;
        bool twoTrianglesACell;
        int32_t extraUnused;
        bool perspective;
        int32_t listedUnused;  // -1: no list
    };
    const Case cases[] = {
        {"one triangle a cell: the far corner is unused", false, 0, false, 1},
        {"two triangles a cell: every vertex used", true, 0, false, 0},
        {"too many unused vertices to list", false, 4, false, -1},
        {"perspective: corners behind the camera or far off screen", true, 0, true, 0},
    };
    constexpr int32_t CELLS = 5;
    constexpr int32_t SIDE = CELLS + 1;
    constexpr int32_t PART_ID = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBodyDesc desc;
        desc.lods.emplace_back();
        for (int32_t i = 0; i < SIDE * SIDE + c.extraUnused; ++i) {
            GeometryVertexDesc vertex;
            const int32_t x = i % SIDE;
            const int32_t y = i / SIDE;
            // Uneven spacing and depths, so that edges cross pixels
            // unevenly; the far corner and the extra vertices lie past the
            // grid's other vertices.
            vertex.position = {static_cast<int16_t>(x * 36 - 90 + (y * 7) % 5), static_cast<int16_t>(y * 35 - 88),
                               static_cast<int16_t>(((i * 37) % 19 - 9) * 10)};
            if (i >= SIDE * SIDE - 1) {
                vertex.position = {static_cast<int16_t>(99 - i % 3), static_cast<int16_t>(99 - 9 * (i % 5)), 0};
            }
            desc.vertices.push_back(vertex);
        }
        const auto corner = [&](int32_t x, int32_t y) { return static_cast<uint16_t>(y * SIDE + x); };
        for (int32_t y = 0; y < CELLS; ++y) {
            for (int32_t x = 0; x < CELLS; ++x) {
                const bool flip = (x + y) % 2 == 1;
                const uint16_t a = corner(x, y);
                const uint16_t b = corner(x + 1, y);
                const uint16_t d = corner(x, y + 1);
                desc.lods[0].insert(desc.lods[0].end(), flip ? std::initializer_list<uint16_t>{a, d, b}
                                                             : std::initializer_list<uint16_t>{a, b, d});
                desc.faceColours.push_back(0x03C0);
                if (c.twoTrianglesACell) {
                    desc.lods[0].insert(desc.lods[0].end(), {b, corner(x + 1, y + 1), d});
                    desc.faceColours.push_back(0x03C0);
                }
            }
        }
        auto instance = std::make_unique<GeometryBatchInstance>(nullptr, 1);
        GeometryBatch& batch = instance->GetBatch();
        const Bytes bytes = WriteGeometryBody(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        ASSERT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
        BatchPartRecord part;
        part.m_modelID = PART_ID;
        for (auto& range : part.m_lodRanges) {
            range = {0, static_cast<int32_t>(desc.lods[0].size())};
        }
        part.m_firstVertex = 0;
        part.m_vertexEnd = static_cast<int32_t>(desc.vertices.size());
        instance->GetParts().push_back(part);
        batch.CreateSecondaryVertexBuffers();
        const vmk::vector<uint32_t>* unused = batch.GetUnusedPackedPositions();
        if (c.listedUnused < 0) {
            EXPECT_EQ(unused, nullptr);
        } else {
            ASSERT_NE(unused, nullptr);
            EXPECT_EQ(unused->size(), static_cast<size_t>(c.listedUnused));
            for (const uint32_t v : *unused) {
                EXPECT_EQ(std::count(desc.lods[0].begin(), desc.lods[0].end(), v), 0) << v;
            }
        }

        m_query.viewProjection = Matrix4x4::Identity();
        if (c.perspective) {
            // w = 0.3 + z: model z below -30 is behind the camera, and
            // vertices just in front of it land far off screen.
            m_query.viewProjection.m[2][3] = 1.0f;
            m_query.viewProjection.m[3][3] = 0.3f;
        }
        const std::vector<GeometryBatchInstance*> instances = {instance.get()};
        const BoneTransform identity = BoneTransform::Identity();
        const std::vector<std::span<const BoneTransform>> poses = {std::span<const BoneTransform>(&identity, 1)};
        const std::span<const uint16_t> indices = batch.GetIndices(0);

        m_query.pointMode = true;
        m_query.point = {50, 50};
        m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS);
        const std::vector<PickPoint> points(m_query.GetScreenPoints().begin(), m_query.GetScreenPoints().end());
        const PickRect rect = m_query.GetLastRect();
        m_query.TestModel(PickWorld(), instances, 0, PART_ID);
        EXPECT_TRUE(std::equal(points.begin(), points.end(), m_query.GetScreenPoints().begin(),
                               m_query.GetScreenPoints().end()));
        EXPECT_EQ(m_query.GetLastRect().x, rect.x);
        EXPECT_EQ(m_query.GetLastRect().y, rect.y);
        EXPECT_EQ(m_query.GetLastRect().width, rect.width);
        EXPECT_EQ(m_query.GetLastRect().height, rect.height);
        m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS, poses);
        EXPECT_TRUE(std::equal(points.begin(), points.end(), m_query.GetScreenPoints().begin(),
                               m_query.GetScreenPoints().end()))
            << "one vertex at a time";
        if (c.perspective) {
            EXPECT_TRUE(std::count(points.begin(), points.end(), ModelPickQuery::NOT_VISIBLE) > 0);
        }

        int32_t hits = 0;
        for (int32_t y = -1; y <= 101; y += 2) {
            for (int32_t x = -1; x <= 101; x += 2) {
                m_query.point = {x, y};
                const bool expected = ReferencePointHit(points, indices, m_query.point);
                hits += expected ? 1 : 0;
                ASSERT_EQ(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS), expected)
                    << x << ", " << y;
                ASSERT_EQ(m_query.TestModel(PickWorld(), instances, 0, PART_ID), expected) << x << ", " << y;
                ASSERT_EQ(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS, poses), expected)
                    << x << ", " << y;
            }
        }
        EXPECT_GT(hits, 100);
        m_query.pointMode = false;
        for (int32_t y = 0; y <= 100; y += 10) {
            m_query.segmentStart = {0, y};
            m_query.segmentEnd = {100, 100 - y};
            EXPECT_EQ(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS),
                      m_query.TestModel(PickWorld(), instances, 0, PART_ID))
                << y;
        }
        CheckedPacket again(bytes.data(), bytes.size());
        ASSERT_EQ(batch.Decode(again, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
        EXPECT_EQ(batch.GetUnusedPackedPositions(), nullptr) << "listed again only when the positions are packed";
    }
}

// A triangle with a corner behind the camera, or a corner outside its
// part's vertex window, is skipped; the others are still tested.
TEST_F(ModelPickQueryTest, TrianglesWithHiddenOrOutsideCornersAreSkipped)
{
    GeometryBodyDesc desc;
    desc.lods.emplace_back();
    // Triangle 0 around pixel (85, 50), its first corner 200 units behind
    // the camera (clip w = 1 - z / 100); triangle 1 the fixture's.
    const std::array<std::array<int16_t, 3>, 6> corners = {
        {{80, 0, 200}, {90, 0, 0}, {70, 20, 0}, {-60, -60, 0}, {60, -60, 0}, {-60, 60, 0}}};
    for (const auto& corner : corners) {
        GeometryVertexDesc vertex;
        vertex.position = {corner[0], corner[1], corner[2]};
        desc.vertices.push_back(vertex);
    }
    desc.lods[0] = {0, 1, 2, 3, 4, 5};
    desc.faceColours = {0x03C0, 0x03C0};
    auto instance = std::make_unique<GeometryBatchInstance>(nullptr, 1);
    const Bytes bytes = WriteGeometryBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(instance->GetBatch().Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
    instance->GetBatch().CreateSecondaryVertexBuffers();
    std::vector<GeometryBatchInstance*> instances = {instance.get()};

    m_query.viewProjection = Matrix4x4::Identity();
    m_query.viewProjection.m[2][3] = -1.0f;
    m_query.pointMode = true;
    m_query.point = {30, 30};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    EXPECT_EQ(m_query.GetScreenPoints()[0], ModelPickQuery::NOT_VISIBLE);
    m_query.point = {90, 53};
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS)) << "the hidden triangle";
    EXPECT_EQ(m_query.GetLastRect().x + m_query.GetLastRect().width, 95) << "its visible corners count";

    // Model 3's indices name both triangles, but its vertex window ends
    // before the fixture triangle's last corner.
    m_query.viewProjection = Matrix4x4::Identity();
    BatchPartRecord part;
    part.m_modelID = 3;
    for (auto& range : part.m_lodRanges) {
        range = {0, 6};
    }
    part.m_firstVertex = 0;
    part.m_vertexEnd = 5;
    instance->GetParts().push_back(part);
    m_query.point = {30, 30};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, 0, 3)) << "corner 5 is outside the window";
    m_query.point = {90, 53};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, 3)) << "in front of the camera now";
}

TEST_F(ModelPickQueryTest, ModelIdSelectsPartsAndCoarseStopsAtTheFirstRectangle)
{
    // Model 1's triangle on the left, model 2's on the right.
    auto instance = MakePickInstance({{{{-80, -20}, {-40, -20}, {-80, 20}}}, {{{40, -20}, {80, -20}, {40, 20}}}}, {1, 2});
    std::vector<GeometryBatchInstance*> instances = {instance.get()};
    m_query.point = {74, 44};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, 2));
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, 0, 1));
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, 0, 7)) << "no part of model 7";
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    // Between the parts: in the whole batch's rectangle, on no triangle.
    m_query.point = {50, 50};
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, ModelPickQuery::COARSE, ModelPickQuery::ALL_MODELS));

    // Later instances are tested too.
    instances = {m_instance.get(), instance.get()};
    m_query.point = {74, 44};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
}

TEST_F(ModelPickQueryTest, AnimatedInstancesAreTestedInTheirPose)
{
    BoneTransform moved = BoneTransform::Identity();
    moved.rows[3][0] = 100.0f;  // 50 pixels to the right
    const std::vector<BoneTransform> pose = {moved};
    const std::vector<std::span<const BoneTransform>> poses = {pose};
    m_query.point = {30, 30};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), m_instances, 0, ModelPickQuery::ALL_MODELS));
    EXPECT_FALSE(m_query.TestModel(PickWorld(), m_instances, 0, ModelPickQuery::ALL_MODELS, poses));
    m_query.point = {80, 30};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), m_instances, 0, ModelPickQuery::ALL_MODELS, poses));
}

// Keeps the triangles and screen rectangles it is given; registered as the
// default collector while it lives.
class PickDebugRecorder final : public DebugPrimitiveCollector {
public:
    PickDebugRecorder() { EXPECT_TRUE(DebugPrimitiveCollectorBasic::RegisterCollector("", this)); }
    ~PickDebugRecorder() override { DebugPrimitiveCollectorBasic::UnregisterCollector(""); }

    void AddTriangle(const Vector3* pPoints, const DebugPrimitiveStyle& style) override
    {
        m_triangles.push_back({{pPoints[0], pPoints[1], pPoints[2]}, style.m_colour});
    }
    void AddMarker(const Vector3&, float, float, const DebugPrimitiveStyle&) override {}
    void AddLine(const Vector3&, const Vector3&, const DebugPrimitiveStyle&) override {}
    void AddAABB(const AABB&, const DebugPrimitiveStyle&) override {}
    void AddOrientedBox(const OrientedBox&, const DebugPrimitiveStyle&) override {}
    void AddText(const Vector3&, const char*, const DebugPrimitiveStyle&) override {}
    void AddScreenRectangles(const int32_t* pRectangles, uint32_t count, const DebugPrimitiveStyle& style) override
    {
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t* r = pRectangles + 4 * i;
            m_rects.push_back({{r[0], r[1], r[2], r[3]}, style.m_colour});
        }
    }
    void AddScreenCircles(const float*, uint32_t, const DebugPrimitiveStyle&, float) override {}

    struct Triangle {
        std::array<Vector3, 3> corners;
        uint32_t colour;
    };
    struct Rect {
        std::array<int32_t, 4> rect;
        uint32_t colour;
    };
    std::vector<Triangle> m_triangles;
    std::vector<Rect> m_rects;
};

// Debug mode: every tested range's visible triangles go to the default
// collector in world space after the model, white when the range was hit
// and blue when not; the answer is the same as without it.
TEST_F(ModelPickQueryTest, DebugModeDrawsTheTestedTrianglesByRangeHit)
{
    // Pixels: model 1's triangle on the left, model 2's on the right.
    auto pair = MakePickInstance({{{{-80, -20}, {-40, -20}, {-80, 20}}}, {{{40, -20}, {80, -20}, {40, 20}}}}, {1, 2});
    const std::vector<GeometryBatchInstance*> instances = {m_instance.get(), pair.get()};
    m_query.point = {74, 44}; // in pair's right triangle, outside m_instance's
    PickDebugRecorder recorder;
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    EXPECT_TRUE(m_query.GetDebugRanges().empty());
    EXPECT_TRUE(recorder.m_triangles.empty()) << "debug mode is off";

    m_query.debug = true;
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    const auto ranges = m_query.GetDebugRanges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].kind, 0u);
    EXPECT_EQ(ranges[0].first, 0u);
    EXPECT_EQ(ranges[0].end, 3u);
    EXPECT_EQ(ranges[1].kind, 1u);
    EXPECT_EQ(ranges[1].first, 3u);
    EXPECT_EQ(ranges[1].end, 9u);
    ASSERT_EQ(recorder.m_triangles.size(), 3u);
    EXPECT_EQ(recorder.m_triangles[0].colour, ModelPickQuery::DEBUG_MISS_COLOUR);
    EXPECT_EQ(recorder.m_triangles[1].colour, ModelPickQuery::DEBUG_HIT_COLOUR);
    EXPECT_EQ(recorder.m_triangles[2].colour, ModelPickQuery::DEBUG_HIT_COLOUR);
    // World corners: model units times the world's 0.01.
    EXPECT_FLOAT_EQ(recorder.m_triangles[0].corners[0].x, -0.6f);
    EXPECT_FLOAT_EQ(recorder.m_triangles[0].corners[2].y, 0.6f);
    EXPECT_FLOAT_EQ(recorder.m_triangles[2].corners[1].x, 0.8f);
    EXPECT_TRUE(recorder.m_rects.empty());

    // A miss draws every tested triangle blue.
    recorder.m_triangles.clear();
    m_query.point = {50, 95};
    EXPECT_FALSE(m_query.TestModel(PickWorld(), instances, 0, ModelPickQuery::ALL_MODELS));
    ASSERT_EQ(recorder.m_triangles.size(), 3u);
    for (const auto& triangle : recorder.m_triangles) {
        EXPECT_EQ(triangle.colour, ModelPickQuery::DEBUG_MISS_COLOUR);
    }

    // An animated instance's corners are in its pose.
    recorder.m_triangles.clear();
    BoneTransform moved = BoneTransform::Identity();
    moved.rows[3][0] = 100.0f;
    const std::vector<BoneTransform> pose = {moved};
    const std::vector<std::span<const BoneTransform>> poses = {pose};
    m_query.point = {80, 30};
    EXPECT_TRUE(m_query.TestModel(PickWorld(), m_instances, 0, ModelPickQuery::ALL_MODELS, poses));
    ASSERT_EQ(recorder.m_triangles.size(), 1u);
    EXPECT_EQ(recorder.m_triangles[0].colour, ModelPickQuery::DEBUG_HIT_COLOUR);
    EXPECT_FLOAT_EQ(recorder.m_triangles[0].corners[0].x, 0.4f);
}

// In debug mode every range is tested to its end: both ranges of model 1
// are marked hit, where the plain query stops at the first.
TEST_F(ModelPickQueryTest, DebugModeMarksEveryRangeThatIsHit)
{
    auto parts = MakePickInstance({{{{-80, -20}, {-40, -20}, {-80, 20}}},
                                   {{{40, -20}, {80, -20}, {40, 20}}},
                                   {{{-90, -30}, {-30, -30}, {-90, 30}}}},
                                  {1, 2, 1});
    const std::vector<GeometryBatchInstance*> instances = {parts.get()};
    m_query.point = {14, 46};
    m_query.debug = true;
    PickDebugRecorder recorder;
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, 0, 1));
    const auto ranges = m_query.GetDebugRanges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].kind, 1u);
    EXPECT_EQ(ranges[1].kind, 1u);
    ASSERT_EQ(recorder.m_triangles.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.m_triangles[1].corners[0].x, -0.9f) << "model 1's second part";
}

// Coarse debug mode draws each tested rectangle: red for a miss, yellow for
// the hit that ends the query; no triangles.
TEST_F(ModelPickQueryTest, CoarseDebugModeDrawsTheRectangles)
{
    auto pair = MakePickInstance({{{{-80, -20}, {-40, -20}, {-80, 20}}}, {{{40, -20}, {80, -20}, {40, 20}}}}, {1, 2});
    const std::vector<GeometryBatchInstance*> instances = {m_instance.get(), pair.get()};
    m_query.debug = true;
    PickDebugRecorder recorder;
    m_query.point = {15, 50}; // outside m_instance's rectangle, inside pair's
    EXPECT_TRUE(m_query.TestModel(PickWorld(), instances, ModelPickQuery::COARSE, ModelPickQuery::ALL_MODELS));
    ASSERT_EQ(recorder.m_rects.size(), 2u);
    EXPECT_EQ(recorder.m_rects[0].rect, (std::array<int32_t, 4>{20, 20, 60, 60}));
    EXPECT_EQ(recorder.m_rects[0].colour, ModelPickQuery::DEBUG_RECT_MISS_COLOUR);
    EXPECT_EQ(recorder.m_rects[1].rect, (std::array<int32_t, 4>{10, 40, 80, 20}));
    EXPECT_EQ(recorder.m_rects[1].colour, ModelPickQuery::DEBUG_RECT_HIT_COLOUR);
    EXPECT_TRUE(recorder.m_triangles.empty());
    EXPECT_TRUE(m_query.GetDebugRanges().empty());
}

} // namespace
