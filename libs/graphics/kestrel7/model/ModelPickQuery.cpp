#include "libs/graphics/kestrel7/model/ModelPickQuery.h"

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zun::graphics {

namespace {

// Sign class of the turn a -> b -> c: 0 collinear, 1 one way, 2 the other.
int PickOrientation(PickPoint a, PickPoint b, PickPoint c)
{
    const int64_t value = int64_t(b.y - a.y) * (c.x - b.x) + int64_t(b.x - a.x) * (b.y - c.y);
    return value == 0 ? 0 : (value > 0 ? 1 : 2);
}

// Whether `p` lies within the bounding box of a-b (ends included).
bool PickWithinBox(PickPoint a, PickPoint b, PickPoint p)
{
    return p.x <= std::max(a.x, b.x) && p.x >= std::min(a.x, b.x) && p.y <= std::max(a.y, b.y) &&
           p.y >= std::min(a.y, b.y);
}

// Projected points lie within +-SCREEN_LIMIT, so the marker's x alone
// tells it apart.
bool IsPickVisible(PickPoint p)
{
    return p.x != ModelPickQuery::NOT_VISIBLE.x;
}

// The same as std::clamp to +-SCREEN_LIMIT (NaN stays NaN), with both
// comparisons made unconditionally.
inline int32_t ToPickScreen(float value)
{
    const float limit = static_cast<float>(ModelPickQuery::SCREEN_LIMIT);
    const float low = value < -limit ? -limit : value;
    return static_cast<int32_t>(limit < low ? limit : low);
}

// Strictly inside the triangle: the three edge functions share a sign.
[[gnu::always_inline]] inline bool PickPointInTriangle(PickPoint p, PickPoint t1, PickPoint t2, PickPoint t3)
{
    const int32_t e1 = (t1.y - t3.y) * (t1.x - p.x) + (p.y - t1.y) * (t1.x - t3.x);
    const int32_t e2 = (t2.x - p.x) * (t2.y - t1.y) + (p.y - t2.y) * (t2.x - t1.x);
    const int32_t e3 = (t3.x - p.x) * (t3.y - t2.y) + (p.y - t3.y) * (t3.x - t2.x);
    return (e1 > 0 && e2 > 0 && e3 > 0) || (e1 < 0 && e2 < 0 && e3 < 0);
}

// The matrix columns a vertex's clip coordinates take, as plain floats
// (so that the projection loop keeps them in registers).
struct PickProjection {
    float x[4];
    float y[4];
    float z[4];
    float w[4];

    static PickProjection From(const Matrix4x4& matrix)
    {
        PickProjection p;
        for (int r = 0; r < 4; ++r) {
            p.x[r] = matrix.m[r][0];
            p.y[r] = matrix.m[r][1];
            p.z[r] = matrix.m[r][2];
            p.w[r] = matrix.m[r][3];
        }
        return p;
    }
};

// The screen point of one packed vertex, or NOT_VISIBLE at or behind the
// camera or in front of the near plane (z / w below -1, with w positive).
// Written without branches, so that the loops over a window vectorise.
[[gnu::always_inline]] inline PickPoint ProjectPickVertex(const GeometryBatch::PackedPosition& packed, float scale,
                                                         const PickProjection& m, float halfWidth, float halfHeight)
{
    const float x = packed.x * scale;
    const float y = packed.y * scale;
    const float z = packed.z * scale;
    const float cw = x * m.w[0] + y * m.w[1] + z * m.w[2] + m.w[3];
    const float cz = x * m.z[0] + y * m.z[1] + z * m.z[2] + m.z[3];
    // Every comparison and product is made unconditionally (`&`, not `&&`;
    // selects afterwards), so that the compiler may turn them into vector
    // selects without evaluating a floating-point operation speculatively.
    const bool visible = (cw >= ModelPickQuery::MIN_CLIP_W) & (cz >= -cw);
    const float inverseW = 1.0f / (visible ? cw : 1.0f);
    const float cx = x * m.x[0] + y * m.x[1] + z * m.x[2] + m.x[3];
    const float cy = x * m.y[0] + y * m.y[1] + z * m.y[2] + m.y[3];
    const float px = cx * inverseW * halfWidth + halfWidth;
    const float py = cy * inverseW * halfHeight + halfHeight;
    const int32_t sx = ToPickScreen(visible ? px : 0.0f);
    const int32_t sy = ToPickScreen(visible ? py : 0.0f);
    return PickPoint{visible ? sx : ModelPickQuery::NOT_VISIBLE.x, visible ? sy : ModelPickQuery::NOT_VISIBLE.y};
}

// The screen rectangle of the marked visible points, and how many marked
// points were not visible.
struct PickBounds {
    int32_t minX = ModelPickQuery::SCREEN_LIMIT + 1;
    int32_t minY = ModelPickQuery::SCREEN_LIMIT + 1;
    int32_t maxX = -ModelPickQuery::SCREEN_LIMIT - 1;
    int32_t maxY = -ModelPickQuery::SCREEN_LIMIT - 1;
    uint32_t hidden = 0;

    // Widens the rectangle by a point when it is marked and visible.
    void Add(PickPoint screen, bool marked)
    {
        const bool visible = IsPickVisible(screen);
        const bool counted = marked & visible;
        hidden += marked & !visible;
        const int32_t lowX = counted ? screen.x : ModelPickQuery::SCREEN_LIMIT + 1;
        const int32_t lowY = counted ? screen.y : ModelPickQuery::SCREEN_LIMIT + 1;
        const int32_t highX = counted ? screen.x : -ModelPickQuery::SCREEN_LIMIT - 1;
        const int32_t highY = counted ? screen.y : -ModelPickQuery::SCREEN_LIMIT - 1;
        minX = lowX < minX ? lowX : minX;
        minY = lowY < minY ? lowY : minY;
        maxX = highX > maxX ? highX : maxX;
        maxY = highY > maxY ? highY : maxY;
    }
};

// A screen point as two 16-bit halves (x low), saturated as SSE2's pack
// does: visible points fit unchanged.
inline uint32_t PackPickPoint(PickPoint p)
{
    const auto half = [](int32_t value) { return static_cast<uint16_t>(std::clamp(value, -32768, 32767)); };
    return uint32_t{half(p.x)} | (uint32_t{half(p.y)} << 16);
}

#if defined(__SSE2__)
inline int32_t PickLane(__m128i v, int lane)
{
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[lane];
}

// The smallest (or largest) x and y of 16-bit (x, y) pairs. A visible
// point's coordinates lie within SCREEN_LIMIT, or are INT32_MIN (a NaN
// coordinate), which packs to -32768 and alone does: unpacked back exactly.
inline void PickPairBounds(__m128i pairs, bool smallest, int32_t& x, int32_t& y)
{
    alignas(16) int16_t halves[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), pairs);
    for (int i = 0; i < 8; i += 2) {
        const int32_t px = halves[i] == -32768 ? INT32_MIN : halves[i];
        const int32_t py = halves[i + 1] == -32768 ? INT32_MIN : halves[i + 1];
        x = smallest ? std::min(x, px) : std::max(x, px);
        y = smallest ? std::min(y, py) : std::max(y, py);
    }
}

// ProjectPickVertex for four vertices at a time, with the same operations
// in the same order (so the same points), and the rectangle widened as
// PickBounds::Add does. `used` null: every vertex is marked. Answers how
// many vertices it did (a multiple of four); the caller does the rest.
uint32_t ProjectPickWindowFour(const GeometryBatch::PackedPosition* window, uint32_t count, const uint32_t* used,
                               float scale, const PickProjection& m, float halfWidth, float halfHeight,
                               PickPoint* points, uint32_t* packedPoints, PickBounds& bounds)
{
    const uint32_t done = count & ~3u;
    if (done == 0) {
        return 0;
    }
    const __m128 vScale = _mm_set1_ps(scale);
    const __m128 vHalfWidth = _mm_set1_ps(halfWidth);
    const __m128 vHalfHeight = _mm_set1_ps(halfHeight);
    const __m128 minClipW = _mm_set1_ps(ModelPickQuery::MIN_CLIP_W);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 limit = _mm_set1_ps(static_cast<float>(ModelPickQuery::SCREEN_LIMIT));
    const __m128 negativeLimit = _mm_set1_ps(-static_cast<float>(ModelPickQuery::SCREEN_LIMIT));
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128i notVisibleX = _mm_set1_epi32(ModelPickQuery::NOT_VISIBLE.x);
    const __m128i notVisibleY = _mm_set1_epi32(ModelPickQuery::NOT_VISIBLE.y);
    const __m128i allOnes = _mm_set1_epi32(-1);
    __m128 column[4][4];
    for (int r = 0; r < 4; ++r) {
        column[0][r] = _mm_set1_ps(m.x[r]);
        column[1][r] = _mm_set1_ps(m.y[r]);
        column[2][r] = _mm_set1_ps(m.z[r]);
        column[3][r] = _mm_set1_ps(m.w[r]);
    }
    const auto clip = [&](const __m128* c, __m128 x, __m128 y, __m128 z) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, c[0]), _mm_mul_ps(y, c[1])), _mm_mul_ps(z, c[2])), c[3]);
    };
    // The same as ToPickScreen: max and min keep the second operand for NaN.
    const auto toScreen = [&](__m128 value) {
        return _mm_cvttps_epi32(_mm_min_ps(limit, _mm_max_ps(negativeLimit, value)));
    };
    // The rectangle on the 16-bit (x, y) pairs (see PickPairBounds).
    const __m128i lowEmpty = _mm_set1_epi16(ModelPickQuery::SCREEN_LIMIT + 1);
    const __m128i highEmpty = _mm_set1_epi16(-ModelPickQuery::SCREEN_LIMIT - 1);
    __m128i lowPairs = lowEmpty;
    __m128i highPairs = highEmpty;
    __m128i hidden = _mm_setzero_si128();
    for (uint32_t v = 0; v < done; v += 4) {
        // Four 8-byte vertices to x, y and z lanes.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + v));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + v + 2));
        const __m128i t0 = _mm_unpacklo_epi16(a, b);
        const __m128i t1 = _mm_unpackhi_epi16(a, b);
        const __m128i xy = _mm_unpacklo_epi16(t0, t1);
        const __m128i zw = _mm_unpackhi_epi16(t0, t1);
        const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(xy, xy), 16)), vScale);
        const __m128 y = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(xy, xy), 16)), vScale);
        const __m128 z = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(zw, zw), 16)), vScale);
        const __m128 cw = clip(column[3], x, y, z);
        const __m128 cz = clip(column[2], x, y, z);
        const __m128 visible = _mm_and_ps(_mm_cmpge_ps(cw, minClipW), _mm_cmpge_ps(cz, _mm_xor_ps(cw, signBit)));
        const __m128 inverseW = _mm_div_ps(one, _mm_or_ps(_mm_and_ps(visible, cw), _mm_andnot_ps(visible, one)));
        const __m128 cx = clip(column[0], x, y, z);
        const __m128 cy = clip(column[1], x, y, z);
        const __m128 px = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(cx, inverseW), vHalfWidth), vHalfWidth);
        const __m128 py = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(cy, inverseW), vHalfHeight), vHalfHeight);
        const __m128i shown = _mm_castps_si128(visible);
        const __m128i sx = toScreen(_mm_and_ps(visible, px));
        const __m128i sy = toScreen(_mm_and_ps(visible, py));
        const __m128i screenX = _mm_or_si128(_mm_and_si128(shown, sx), _mm_andnot_si128(shown, notVisibleX));
        const __m128i screenY = _mm_or_si128(_mm_and_si128(shown, sy), _mm_andnot_si128(shown, notVisibleY));
        const __m128i low = _mm_unpacklo_epi32(screenX, screenY);
        const __m128i high = _mm_unpackhi_epi32(screenX, screenY);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(points + v), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(points + v + 2), high);
        const __m128i pairs = _mm_packs_epi32(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(packedPoints + v), pairs);

        const __m128i marked =
            used == nullptr
                ? allOnes
                : _mm_xor_si128(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(used + v)),
                                                _mm_setzero_si128()),
                                allOnes);
        const __m128i counted = _mm_and_si128(marked, shown);
        hidden = _mm_sub_epi32(hidden, _mm_andnot_si128(shown, marked));
        // Each vertex's mark in both halves of its pair.
        const __m128i countedPairs =
            _mm_packs_epi32(_mm_unpacklo_epi32(counted, counted), _mm_unpackhi_epi32(counted, counted));
        const __m128i kept = _mm_and_si128(countedPairs, pairs);
        lowPairs = _mm_min_epi16(lowPairs, _mm_or_si128(kept, _mm_andnot_si128(countedPairs, lowEmpty)));
        highPairs = _mm_max_epi16(highPairs, _mm_or_si128(kept, _mm_andnot_si128(countedPairs, highEmpty)));
    }
    PickPairBounds(lowPairs, true, bounds.minX, bounds.minY);
    PickPairBounds(highPairs, false, bounds.maxX, bounds.maxY);
    for (int lane = 0; lane < 4; ++lane) {
        bounds.hidden += static_cast<uint32_t>(PickLane(hidden, lane));
    }
    return done;
}
#endif

// Projects a static window into `points` (and `packedPoints`) and widens
// `bounds` by the marked visible points (`used` null: all are marked).
void ProjectPickWindow(const GeometryBatch::PackedPosition* window, uint32_t count, const uint32_t* used, float scale,
                       const PickProjection& projection, float halfWidth, float halfHeight, PickPoint* points,
                       uint32_t* packedPoints, PickBounds& bounds)
{
    uint32_t v = 0;
#if defined(__SSE2__)
    v = ProjectPickWindowFour(window, count, used, scale, projection, halfWidth, halfHeight, points, packedPoints,
                              bounds);
#endif
    for (; v < count; ++v) {
        points[v] = ProjectPickVertex(window[v], scale, projection, halfWidth, halfHeight);
        packedPoints[v] = PackPickPoint(points[v]);
        bounds.Add(points[v], used == nullptr || used[v] != 0);
    }
}

#if defined(__SSE2__)
// Point mode without checks (every index in the window, every point it
// names visible, the point within the rectangle, so within SCREEN_LIMIT):
// PickPointInTriangle for four triangles at a time on the 16-bit points.
// Each edge function is one multiply-add of 16-bit differences, exact in
// 32 bits as the scalar products are. The last triangles go one by one.
[[gnu::noinline]] bool AnyPickTriangleHitFour(const uint16_t* indices, uint32_t begin, uint32_t end,
                                            uint32_t windowStart, const uint32_t* packedPoints,
                                            const PickPoint* points, PickPoint point)
{
    const __m128i p = _mm_set1_epi32(static_cast<int32_t>(PackPickPoint(point)));
    // -1 in the y halves: x - (x ^ m) negates them, keeping x.
    const __m128i yHalves = _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
    const __m128i zero = _mm_setzero_si128();
    const auto gather = [&](uint32_t j) {
        const auto at = [&](uint32_t k) {
            return _mm_cvtsi32_si128(static_cast<int32_t>(packedPoints[indices[k] - windowStart]));
        };
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(j), at(j + 3)), _mm_unpacklo_epi32(at(j + 6), at(j + 9)));
    };
    // (x, y) -> (y, x) in each 32-bit lane.
    const auto swap = [](__m128i v) { return _mm_or_si128(_mm_slli_epi32(v, 16), _mm_srli_epi32(v, 16)); };
    // The edge function of edge `from` - `to` at corner `corner`:
    // (from.y - to.y) * (corner.x - p.x) + (from.x - to.x) * (p.y - corner.y).
    const auto edge = [&](__m128i from, __m128i to, __m128i corner) {
        const __m128i toPoint = _mm_sub_epi16(_mm_xor_si128(_mm_sub_epi16(corner, p), yHalves), yHalves);
        return _mm_madd_epi16(swap(_mm_sub_epi16(from, to)), toPoint);
    };
    uint32_t j = begin;
    for (; j + 12 <= end; j += 12) {
        const __m128i t1 = gather(j);
        const __m128i t2 = gather(j + 1);
        const __m128i t3 = gather(j + 2);
        const __m128i e1 = edge(t1, t3, t1);
        const __m128i e2 = edge(t2, t1, t2);
        const __m128i e3 = edge(t3, t2, t3);
        const __m128i positive =
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(e1, zero), _mm_cmpgt_epi32(e2, zero)), _mm_cmpgt_epi32(e3, zero));
        const __m128i negative =
            _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(e1, zero), _mm_cmplt_epi32(e2, zero)), _mm_cmplt_epi32(e3, zero));
        if (_mm_movemask_epi8(_mm_or_si128(positive, negative)) != 0) {
            return true;
        }
    }
    for (; j + 3 <= end; j += 3) {
        if (PickPointInTriangle(point, points[indices[j] - windowStart], points[indices[j + 1] - windowStart],
                                points[indices[j + 2] - windowStart])) {
            return true;
        }
    }
    return false;
}
#endif

// What the triangles are tested against: the point, or the segment.
struct PickTriangleTest {
    PickPoint point;
    PickPoint segmentStart;
    PickPoint segmentEnd;
};

// GCC's straight-line vectoriser packs the edge products into vector
// registers with a shuffle for every point read, which is slower than the
// scalar code: the triangle loop is kept out of it.
#if defined(__GNUC__) && !defined(__clang__)
#define ZUN_PICK_SCALAR_LOOP [[gnu::noinline, gnu::optimize("no-tree-slp-vectorize")]]
#else
#define ZUN_PICK_SCALAR_LOOP [[gnu::noinline]]
#endif

// Whether a triangle of indices [begin, end) is hit. CHECKED: indices
// outside the window (they wrap to large values) and triangles with a point
// not visible are skipped; without it the caller knows there are none.
template <bool CHECKED, bool POINT_MODE>
ZUN_PICK_SCALAR_LOOP bool AnyPickTriangleHit(const uint16_t* indices, uint32_t begin, uint32_t end,
                                             uint32_t windowStart, uint32_t windowSize, const PickPoint* points,
                                             const PickTriangleTest& test)
{
    for (uint32_t j = begin; j + 3 <= end; j += 3) {
        const uint32_t v1 = indices[j] - windowStart;
        const uint32_t v2 = indices[j + 1] - windowStart;
        const uint32_t v3 = indices[j + 2] - windowStart;
        if constexpr (CHECKED) {
            if (v1 >= windowSize || v2 >= windowSize || v3 >= windowSize) {
                continue;
            }
        }
        const PickPoint t1 = points[v1];
        const PickPoint t2 = points[v2];
        const PickPoint t3 = points[v3];
        if constexpr (CHECKED) {
            if (!IsPickVisible(t1) || !IsPickVisible(t2) || !IsPickVisible(t3)) {
                continue;
            }
        }
        bool hit;
        if constexpr (POINT_MODE) {
            hit = PickPointInTriangle(test.point, t1, t2, t3);
        } else {
            hit = SegmentIntersectsTriangle(test.segmentStart, test.segmentEnd, t1, t2, t3);
        }
        if (hit) {
            return true;
        }
    }
    return false;
}

// The triangle loop for the pick's kind and checks.
bool AnyPickTriangleHit(bool checked, bool pointMode, const uint16_t* indices, uint32_t begin, uint32_t end,
                        uint32_t windowStart, uint32_t windowSize, const PickPoint* points,
                        const PickTriangleTest& test)
{
    if (pointMode) {
        return checked ? AnyPickTriangleHit<true, true>(indices, begin, end, windowStart, windowSize, points, test)
                       : AnyPickTriangleHit<false, true>(indices, begin, end, windowStart, windowSize, points, test);
    }
    return checked ? AnyPickTriangleHit<true, false>(indices, begin, end, windowStart, windowSize, points, test)
                   : AnyPickTriangleHit<false, false>(indices, begin, end, windowStart, windowSize, points, test);
}

Matrix4x4 PickBoneMatrix(const BoneTransform& bone)
{
    Matrix4x4 matrix = Matrix4x4::Identity();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            matrix.m[r][c] = bone.rows[r][c];
        }
    }
    return matrix;
}

} // namespace

bool SegmentsIntersect(PickPoint p1, PickPoint q1, PickPoint p2, PickPoint q2)
{
    const int o1 = PickOrientation(p1, q1, p2);
    const int o2 = PickOrientation(p1, q1, q2);
    const int o3 = PickOrientation(p2, q2, p1);
    const int o4 = PickOrientation(p2, q2, q1);
    if (o1 != o2 && o3 != o4) {
        return true;
    }
    return (o1 == 0 && PickWithinBox(p1, q1, p2)) || (o2 == 0 && PickWithinBox(p1, q1, q2)) ||
           (o3 == 0 && PickWithinBox(p2, q2, p1)) || (o4 == 0 && PickWithinBox(p2, q2, q1));
}

bool SegmentIntersectsRect(PickPoint a, PickPoint b, const PickRect& rect)
{
    const int32_t left = rect.x;
    const int32_t right = rect.x + rect.width;
    const int32_t top = rect.y;
    const int32_t bottom = rect.y + rect.height;
    if ((a.x < left && b.x < left) || (a.x > right && b.x > right) || (a.y < top && b.y < top) ||
        (a.y > bottom && b.y > bottom)) {
        return false;
    }
    const auto inside = [&](PickPoint p) { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; };
    if (inside(a) || inside(b)) {
        return true;
    }
    return SegmentsIntersect(a, b, {left, top}, {left, bottom}) || SegmentsIntersect(a, b, {right, top}, {right, bottom}) ||
           SegmentsIntersect(a, b, {left, top}, {right, top}) || SegmentsIntersect(a, b, {left, bottom}, {right, bottom});
}

bool SegmentIntersectsTriangle(PickPoint a, PickPoint b, PickPoint t1, PickPoint t2, PickPoint t3)
{
    const int32_t minX = std::min({t1.x, t2.x, t3.x});
    const int32_t maxX = std::max({t1.x, t2.x, t3.x});
    const int32_t minY = std::min({t1.y, t2.y, t3.y});
    const int32_t maxY = std::max({t1.y, t2.y, t3.y});
    if ((a.x < minX && b.x < minX) || (a.x > maxX && b.x > maxX) || (a.y < minY && b.y < minY) ||
        (a.y > maxY && b.y > maxY)) {
        return false;
    }
    return SegmentsIntersect(a, b, t1, t2) || SegmentsIntersect(a, b, t2, t3) || SegmentsIntersect(a, b, t1, t3);
}

namespace {

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The ray's distance to triangle a-b-c (either face), negative when it
// misses.
float RayTriangleDistance(const Vector3& origin, const Vector3& direction, const Vector3& a, const Vector3& b,
                          const Vector3& c)
{
    const Vector3 edge1 = b - a;
    const Vector3 edge2 = c - a;
    const Vector3 p = Cross(direction, edge2);
    const float determinant = edge1.Dot(p);
    if (std::fabs(determinant) < 1.0e-12f) {
        return -1.0f;
    }
    const float inverse = 1.0f / determinant;
    const Vector3 s = origin - a;
    const float u = s.Dot(p) * inverse;
    if (u < 0.0f || u > 1.0f) {
        return -1.0f;
    }
    const Vector3 q = Cross(s, edge1);
    const float v = direction.Dot(q) * inverse;
    if (v < 0.0f || u + v > 1.0f) {
        return -1.0f;
    }
    return edge2.Dot(q) * inverse;
}

} // namespace

float PickRayDistance(const Model& model, const Matrix4x4& world, const Vector3& origin, const Vector3& direction)
{
    float nearest = -1.0f;
    for (const auto& instance : model.GetGeometryInstances()) {
        const GeometryBatch& batch = instance->GetBatch();
        if (batch.IsHidden()) {
            continue;
        }
        const std::span<const uint16_t> indices = batch.GetIndices(0);
        const std::span<const GeometryBatch::PackedPosition> positions = batch.GetPackedPositions();
        const float scale = batch.GetDequantisationScale();
        const auto place = [&](uint16_t index) {
            const GeometryBatch::PackedPosition& packed = positions[index];
            const Vector4 p = world.TransformPoint(Vector3(packed.x * scale, packed.y * scale, packed.z * scale));
            return Vector3(p.x, p.y, p.z);
        };
        for (size_t j = 0; j + 3 <= indices.size(); j += 3) {
            if (indices[j] >= positions.size() || indices[j + 1] >= positions.size() ||
                indices[j + 2] >= positions.size()) {
                continue;
            }
            const float t =
                RayTriangleDistance(origin, direction, place(indices[j]), place(indices[j + 1]), place(indices[j + 2]));
            if (t >= 0.0f && (nearest < 0.0f || t < nearest)) {
                nearest = t;
            }
        }
    }
    return nearest;
}

bool ModelPickQuery::TestModel(const Matrix4x4& worldMatrix, std::span<GeometryBatchInstance* const> instances,
                               uint32_t flags, int32_t modelId, std::span<const std::span<const BoneTransform>> poses)
{
    m_model = worldMatrix;
    m_modelViewProjection = worldMatrix * viewProjection;
    m_debugRanges.clear();
    m_debugTriangles.clear();
    const bool coarse = (flags & COARSE) != 0;
    bool hit = false;
    for (size_t i = 0; i < instances.size(); ++i) {
        ZUN_ASSERT_MSG(instances[i] != nullptr, "m_data != nullptr");
        const std::span<const BoneTransform> pose = i < poses.size() ? poses[i] : std::span<const BoneTransform>();
        if (TestInstance(*instances[i], coarse, modelId, pose)) {
            if (coarse) {
                return true;
            }
            hit = true;
        }
    }
    if (debug && !coarse && !m_debugRanges.empty()) {
        if (DebugPrimitiveCollector* pCollector = DebugPrimitiveCollectorBasic::GetCollector("")) {
            for (const DebugRange& range : m_debugRanges) {
                DebugPrimitiveStyle style;
                style.m_colour = range.kind == 1 ? DEBUG_HIT_COLOUR : DEBUG_MISS_COLOUR;
                style.m_flags = DEBUG_FLAGS;
                for (uint32_t t = range.first; t + 3 <= range.end; t += 3) {
                    pCollector->AddTriangle(&m_debugTriangles[t], style);
                }
            }
        }
    }
    return hit;
}

void ModelPickQuery::DrawDebugRect(uint32_t colour) const
{
    DebugPrimitiveCollector* pCollector = DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    const int32_t rect[4] = {m_rect.x, m_rect.y, m_rect.width, m_rect.height};
    DebugPrimitiveStyle style;
    style.m_colour = colour;
    style.m_flags = DEBUG_FLAGS;
    pCollector->AddScreenRectangles(rect, 1, style);
}

void ModelPickQuery::CollectDebugTriangles(const GeometryBatchInstance& instance, std::span<const uint16_t> indices,
                                           uint32_t windowStart, uint32_t windowSize, bool animated)
{
    const GeometryBatch& batch = instance.GetBatch();
    const GeometryBatch::PackedPosition* const window = batch.GetPackedPositions().data() + windowStart;
    const float scale = batch.GetDequantisationScale();
    m_worldPositions.resize(windowSize);
    for (uint32_t v = 0; v < windowSize; ++v) {
        const GeometryBatch::PackedPosition& packed = window[v];
        const Matrix4x4& matrix =
            animated && packed.bone < m_boneModelMatrices.size() ? m_boneModelMatrices[packed.bone] : m_model;
        const float x = packed.x * scale;
        const float y = packed.y * scale;
        const float z = packed.z * scale;
        const auto& m = matrix.m;
        m_worldPositions[v] = Vector3(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
                                      x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                                      x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
    }
    for (size_t r = 0; r < m_indexRanges.size(); r += 2) {
        DebugRange range;
        range.first = static_cast<uint32_t>(m_debugTriangles.size());
        const uint32_t end = std::min<uint32_t>(m_indexRanges[r + 1], static_cast<uint32_t>(indices.size()));
        for (uint32_t j = m_indexRanges[r]; j + 3 <= end; j += 3) {
            const uint32_t v1 = indices[j] - windowStart;
            const uint32_t v2 = indices[j + 1] - windowStart;
            const uint32_t v3 = indices[j + 2] - windowStart;
            if (v1 >= windowSize || v2 >= windowSize || v3 >= windowSize || !IsPickVisible(m_screenPoints[v1]) ||
                !IsPickVisible(m_screenPoints[v2]) || !IsPickVisible(m_screenPoints[v3])) {
                continue;
            }
            m_debugTriangles.push_back(m_worldPositions[v1]);
            m_debugTriangles.push_back(m_worldPositions[v2]);
            m_debugTriangles.push_back(m_worldPositions[v3]);
        }
        range.end = static_cast<uint32_t>(m_debugTriangles.size());
        m_debugRanges.push_back(range);
    }
}

bool ModelPickQuery::TestInstance(GeometryBatchInstance& instance, bool coarse, int32_t modelId,
                                  std::span<const BoneTransform> pose)
{
    const GeometryBatch& batch = instance.GetBatch();
    m_rect = PickRect{0, 0, -1, -1};
    if (batch.IsHidden()) {
        return false;
    }
    const bool animated = !pose.empty();
    if (animated) {
        m_boneMatrices.resize(pose.size());
        for (size_t b = 0; b < pose.size(); ++b) {
            m_boneMatrices[b] = PickBoneMatrix(pose[b]) * m_modelViewProjection;
        }
        if (debug) {
            m_boneModelMatrices.resize(pose.size());
            for (size_t b = 0; b < pose.size(); ++b) {
                m_boneModelMatrices[b] = PickBoneMatrix(pose[b]) * m_model;
            }
        }
    }

    const std::span<const uint16_t> indices = batch.GetIndices(0);
    const std::span<const GeometryBatch::PackedPosition> positions = batch.GetPackedPositions();
    m_indexRanges.clear();
    uint32_t windowStart = 0;
    uint32_t windowEnd = static_cast<uint32_t>(positions.size());
    if (modelId == ALL_MODELS) {
        m_indexRanges.push_back(0);
        m_indexRanges.push_back(static_cast<uint32_t>(indices.size()));
    } else {
        windowStart = 0xFFFF;
        windowEnd = 0;
        for (const BatchPartRecord& part : instance.GetParts()) {
            if (part.m_modelID != modelId) {
                continue;
            }
            m_indexRanges.push_back(static_cast<uint32_t>(part.GetIndexStart()));
            m_indexRanges.push_back(static_cast<uint32_t>(part.GetIndexEnd()));
            windowStart = std::min(windowStart, static_cast<uint32_t>(part.m_firstVertex));
            windowEnd = std::max(windowEnd, static_cast<uint32_t>(part.m_vertexEnd));
        }
    }
    if (m_indexRanges.empty()) {
        return false;
    }
    windowEnd = std::min(windowEnd, static_cast<uint32_t>(positions.size()));
    if (windowStart >= windowEnd) {
        return false;
    }
    // The vertices the ranges use are marked first, unless the batch lists
    // the few its indices leave unused; every vertex of the window is then
    // projected once, in order (the indices use most vertices several
    // times), and the rectangle takes the visible points that are used.
    const uint32_t windowSize = windowEnd - windowStart;
    const vmk::vector<uint32_t>* const unused =
        modelId == ALL_MODELS && !animated ? batch.GetUnusedPackedPositions() : nullptr;
    const uint32_t* used = nullptr;
    bool usesOutside = false;
    if (unused == nullptr) {
        // Indices outside the window (they wrap to large values) mark the
        // one entry past it, without a branch.
        m_usedVertices.assign(windowSize + 1, 0);
        uint32_t* const marks = m_usedVertices.data();
        for (size_t r = 0; r < m_indexRanges.size(); r += 2) {
            const uint32_t end = std::min<uint32_t>(m_indexRanges[r + 1], static_cast<uint32_t>(indices.size()));
            for (uint32_t j = m_indexRanges[r]; j < end; ++j) {
                const uint32_t v = indices[j] - windowStart;
                marks[v < windowSize ? v : windowSize] = 1;
            }
        }
        usesOutside = marks[windowSize] != 0;
        used = marks;
    }
    m_screenPoints.resize(windowSize);
    m_packedScreenPoints.resize(windowSize);
    uint32_t* const packedPoints = m_packedScreenPoints.data();
    const float scale = batch.GetDequantisationScale();
    const float halfWidth = static_cast<float>(viewportWidth) * 0.5f;
    const float halfHeight = static_cast<float>(viewportHeight) * 0.5f;
    PickPoint* const screenPoints = m_screenPoints.data();
    const GeometryBatch::PackedPosition* const window = positions.data() + windowStart;
    PickBounds bounds;
    if (animated) {
        for (uint32_t v = 0; v < windowSize; ++v) {
            const GeometryBatch::PackedPosition& packed = window[v];
            const Matrix4x4& matrix = packed.bone < m_boneMatrices.size() ? m_boneMatrices[packed.bone]
                                                                          : m_modelViewProjection;
            screenPoints[v] = ProjectPickVertex(packed, scale, PickProjection::From(matrix), halfWidth, halfHeight);
            packedPoints[v] = PackPickPoint(screenPoints[v]);
            bounds.Add(screenPoints[v], used == nullptr || used[v] != 0);
        }
    } else if (unused != nullptr) {
        // The runs between the unused vertices (the whole batch's window).
        const PickProjection projection = PickProjection::From(m_modelViewProjection);
        uint32_t from = 0;
        for (const uint32_t skipped : *unused) {
            ProjectPickWindow(window + from, skipped - from, nullptr, scale, projection, halfWidth, halfHeight,
                              screenPoints + from, packedPoints + from, bounds);
            screenPoints[skipped] = ProjectPickVertex(window[skipped], scale, projection, halfWidth, halfHeight);
            packedPoints[skipped] = PackPickPoint(screenPoints[skipped]);
            from = skipped + 1;
        }
        ProjectPickWindow(window + from, windowSize - from, nullptr, scale, projection, halfWidth, halfHeight,
                          screenPoints + from, packedPoints + from, bounds);
    } else {
        ProjectPickWindow(window, windowSize, used, scale, PickProjection::From(m_modelViewProjection), halfWidth,
                          halfHeight, screenPoints, packedPoints, bounds);
    }
    const int32_t minX = bounds.minX;
    const int32_t minY = bounds.minY;
    const int32_t maxX = bounds.maxX;
    const int32_t maxY = bounds.maxY;
    const uint32_t hiddenUsed = bounds.hidden;
    const size_t firstDebugRange = m_debugRanges.size();
    if (debug && !coarse) {
        CollectDebugTriangles(instance, indices, windowStart, windowSize, animated);
    }
    if (maxX < minX) {
        return false;
    }
    m_rect = PickRect{minX, minY, maxX - minX, maxY - minY};

    const bool rectHit = pointMode ? (point.x >= m_rect.x && point.x <= m_rect.x + m_rect.width &&
                                      point.y >= m_rect.y && point.y <= m_rect.y + m_rect.height)
                                   : SegmentIntersectsRect(segmentStart, segmentEnd, m_rect);
    if (!rectHit) {
        if (debug && coarse) {
            DrawDebugRect(DEBUG_RECT_MISS_COLOUR);
        }
        return false;
    }
    if (coarse) {
        if (debug) {
            DrawDebugRect(DEBUG_RECT_HIT_COLOUR);
        }
        return true;
    }

    // When every index lies in the window and names a visible point (the
    // marks and the rectangle pass tell), the triangles need no checks.
    const PickTriangleTest test{point, segmentStart, segmentEnd};
    const bool checked = usesOutside || hiddenUsed != 0;
#if defined(__SSE2__)
    // The point lies in the rectangle; the 16-bit points are exact when the
    // rectangle lies within SCREEN_LIMIT (a NaN coordinate would not).
    const bool fourWide = pointMode && !checked && minX >= -SCREEN_LIMIT && minY >= -SCREEN_LIMIT &&
                          maxX <= SCREEN_LIMIT && maxY <= SCREEN_LIMIT;
#endif
    bool hit = false;
    for (size_t r = 0; r < m_indexRanges.size(); r += 2) {
        const uint32_t end = std::min<uint32_t>(m_indexRanges[r + 1], static_cast<uint32_t>(indices.size()));
#if defined(__SSE2__)
        const bool rangeHit =
            fourWide ? AnyPickTriangleHitFour(indices.data(), m_indexRanges[r], end, windowStart, packedPoints,
                                              screenPoints, point)
                     : AnyPickTriangleHit(checked, pointMode, indices.data(), m_indexRanges[r], end, windowStart,
                                          windowSize, screenPoints, test);
#else
        const bool rangeHit = AnyPickTriangleHit(checked, pointMode, indices.data(), m_indexRanges[r], end,
                                                 windowStart, windowSize, screenPoints, test);
#endif
        if (rangeHit) {
            // Outside debug mode one hit answers for the instance; in it
            // every range that was hit is marked.
            if (!debug) {
                return true;
            }
            hit = true;
            m_debugRanges[firstDebugRange + r / 2].kind = 1;
        }
    }
    return hit;
}

} // namespace zun::graphics
