#pragma once
// Axis-aligned bounding box with a lazily computed bounding radius.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"

#include <cstdint>

namespace zun {

class OrientedBox;

// Bit 0 chooses the maximum x, bit 1 the minimum y (clear: maximum y), bit 2
// the maximum z.
enum class BoxCorner : uint8_t {
    MIN_X_MAX_Y_MIN_Z = 0,
    MAX_X_MAX_Y_MIN_Z = 1,
    MIN_X_MIN_Y_MIN_Z = 2,
    MAX_X_MIN_Y_MIN_Z = 3,
    MIN_X_MAX_Y_MAX_Z = 4,
    MAX_X_MAX_Y_MAX_Z = 5,
    MIN_X_MIN_Y_MAX_Z = 6,
    MAX_X_MIN_Y_MAX_Z = 7,
};
inline constexpr int BOX_CORNER_NTYPES = 8;

class AABB {
public:
    static constexpr float RADIUS_NOT_COMPUTED = -1.0f;

    // The empty box.
    AABB() { Reset(); }
    AABB(const Vector3& minimum, const Vector3& maximum) : m_min(minimum), m_max(maximum) {}

    // Makes the box empty: minimum +FLT_MAX, maximum -FLT_MAX.
    void Reset();
    bool IsValid() const { return m_max.x >= m_min.x && m_max.y >= m_min.y && m_max.z >= m_min.z; }

    void AddPoint(const Vector3& point);
    // Requires a valid box.
    void Translate(const Vector3& offset);
    // Component by component; a negative factor is not corrected.
    void Scale(const Vector3& factors);
    // The box around the transformed box, for an affine matrix.
    void Transform(const Matrix4x4& matrix);
    // Grows to contain `other`, which must be valid.
    void Merge(const AABB& other);
    // The same without the check.
    void MergeUnchecked(const AABB& other);

    static AABB FromOrientedBox(const OrientedBox& box);
    OrientedBox ToOrientedBox() const;

    Vector3 GetCorner(BoxCorner corner) const;
    // Per axis the bound farther from the point (the maximum on a tie).
    Vector3 GetFarthestCorner(const Vector3& point) const;
    // On x and z separately the smallest of |min - other.min|,
    // |max - other.max| and |min - other.max|; returns the sum of squares.
    float DistanceXZ(const AABB& other, float* outX = nullptr, float* outZ = nullptr) const;

    // Half the length of the diagonal, computed once per change.
    float GetRadius() const;
    Vector3 GetCentre() const { return (m_min + m_max) * 0.5f; }
    const Vector3& GetMin() const { return m_min; }
    const Vector3& GetMax() const { return m_max; }

private:
    Vector3 m_min;
    Vector3 m_max;
    mutable float m_radius = RADIUS_NOT_COMPUTED;
};

} // namespace zun
