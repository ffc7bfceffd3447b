#pragma once
// Whether the pointer lies on a model, or a line drawn on the screen crosses
// it: the model's triangles are projected with the view-projection matrix,
// and the query point or segment is tested against the screen rectangle of
// the projected vertices, then against each projected triangle. Animated
// instances are tested in the pose their bone transforms give.
//
// In debug mode the query also keeps the world corners of the triangles it
// tested and, after the model, hands them to the default debug-primitive
// collector: white for index ranges that were hit, blue for the others; a
// coarse test draws the rectangle instead (yellow when hit, red when not).
//
// Whole static batches (ALL_MODELS) skip marking the used vertices when the
// batch lists the few its indices leave out; projection and rectangle run
// four vertices at a time and the point test four triangles at a time
// (SSE2), with the same results as one at a time.
//
// The scratch arrays live in the query and are reused from call to call.
// Screen coordinates are clamped to +-SCREEN_LIMIT pixels, so that the
// 32-bit edge products of the triangle test cannot overflow. Drawing thread
// (or any one thread per query).

#include "libs/graphics/kestrel7/animation/BoneTransform.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zun::graphics {

class GeometryBatchInstance;
class Model;

struct PickPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PickPoint&) const = default;
};

struct PickRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Whether segments a-b and c-d share a point.
bool SegmentsIntersect(PickPoint a, PickPoint b, PickPoint c, PickPoint d);
// Whether the segment a-b touches the rectangle (edges included).
bool SegmentIntersectsRect(PickPoint a, PickPoint b, const PickRect& rect);
// Whether the segment a-b crosses an edge of the triangle; a segment wholly
// inside it touches none.
bool SegmentIntersectsTriangle(PickPoint a, PickPoint b, PickPoint t1, PickPoint t2, PickPoint t3);

// The distance along the ray origin + t x direction (t >= 0, in lengths of
// `direction`) to the nearest triangle of the model's geometry instances
// (their most detailed level, hidden batches skipped), with the vertices
// placed by `world` (row vectors) as they rest, without a pose; all parts.
// Both faces count. Negative when no triangle is hit.
float PickRayDistance(const Model& model, const Matrix4x4& world, const Vector3& origin, const Vector3& direction);

class ModelPickQuery {
public:
    // Screen coordinates are kept within +-SCREEN_LIMIT.
    static constexpr int32_t SCREEN_LIMIT = 16383;
    // Clip w below this is behind or at the camera.
    static constexpr float MIN_CLIP_W = 1.0e-6f;
    // A screen point that is not visible.
    static constexpr PickPoint NOT_VISIBLE = {-999999, -999999};
    // Test all parts of each batch.
    static constexpr int32_t ALL_MODELS = -1;
    static constexpr uint32_t COARSE = 1;
    // Debug colours (0xAARRGGBB) and the flags of their primitives.
    static constexpr uint32_t DEBUG_HIT_COLOUR = 0xFFFFFFFFu;
    static constexpr uint32_t DEBUG_MISS_COLOUR = 0xFF0000FFu;
    static constexpr uint32_t DEBUG_RECT_HIT_COLOUR = 0x44FFFF00u;
    static constexpr uint32_t DEBUG_RECT_MISS_COLOUR = 0x44FF0000u;
    static constexpr uint32_t DEBUG_FLAGS = 0;

    // The debug triangles of one tested index range: [first, end) of
    // GetDebugTriangles() (three corners each); kind 1 when a triangle of
    // the range was hit, else 0.
    struct DebugRange {
        uint32_t kind = 0;
        uint32_t first = 0;
        uint32_t end = 0;
    };

    // Inputs.
    Matrix4x4 viewProjection = Matrix4x4::Identity();
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    PickPoint point;
    PickPoint segmentStart;
    PickPoint segmentEnd;
    // True: test the point; false: the segment.
    bool pointMode = true;
    // Collect and draw what was tested (every range is then tested to its
    // end, not only to the first hit).
    bool debug = false;

    // Whether a tested triangle of the instances (LOD 0) is hit. `modelId`
    // -1 tests whole batches, another id the parts of that model. With
    // COARSE in `flags` a hit of a batch's rectangle counts, and the first
    // returns. `poses`, when not empty, holds per instance the bone
    // transforms of its current pose (an empty entry: not animated).
    bool TestModel(const Matrix4x4& worldMatrix, std::span<GeometryBatchInstance* const> instances, uint32_t flags,
                   int32_t modelId, std::span<const std::span<const BoneTransform>> poses = {});

    // The rectangle of the last tested instance (width negative when no
    // vertex was visible) and its projected points.
    const PickRect& GetLastRect() const { return m_rect; }
    std::span<const PickPoint> GetScreenPoints() const { return m_screenPoints; }
    // Debug mode: the ranges of the last model and the world corners of
    // their triangles whose three points were visible.
    std::span<const DebugRange> GetDebugRanges() const { return m_debugRanges; }
    std::span<const Vector3> GetDebugTriangles() const { return m_debugTriangles; }

private:
    bool TestInstance(GeometryBatchInstance& instance, bool coarse, int32_t modelId,
                      std::span<const BoneTransform> pose);
    // Debug mode, not coarse: the world positions of the window and one
    // debug range per index range with its visible triangles' corners.
    void CollectDebugTriangles(const GeometryBatchInstance& instance, std::span<const uint16_t> indices,
                               uint32_t windowStart, uint32_t windowSize, bool animated);
    // Debug mode: hands the rectangle to the default collector.
    void DrawDebugRect(uint32_t colour) const;

    Matrix4x4 m_modelViewProjection = Matrix4x4::Identity();
    Matrix4x4 m_model = Matrix4x4::Identity();
    std::vector<Matrix4x4> m_boneMatrices;
    std::vector<PickPoint> m_screenPoints;
    // The same points as 16-bit x and y halves, for the four-wide test.
    std::vector<uint32_t> m_packedScreenPoints;
    // Per vertex of the window: whether the tested index ranges use it.
    std::vector<uint32_t> m_usedVertices;
    std::vector<uint32_t> m_indexRanges;
    PickRect m_rect;
    // Debug mode only.
    std::vector<Matrix4x4> m_boneModelMatrices;
    std::vector<Vector3> m_worldPositions;
    std::vector<Vector3> m_debugTriangles;
    std::vector<DebugRange> m_debugRanges;
};

} // namespace zun::graphics
