#pragma once
// An attachment point for particle effects carried by a model: an emitter is
// a triangle of three points particles leave from, an effector a single point
// acting on particles (its three slots start equal and only the first one
// counts). Points are in model space; a label of -1 means the point is not
// animated. Sources are shared between copies of a model that share batches
// and come from the model pools.
//
// The model's edits move the counted points with the geometry; scaling and
// mirroring a model change all three slots through GetPoint.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/Vector.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::graphics {

class ModelParticleSource {
public:
    static constexpr int32_t NUM_POINTS = 3;

    struct Point {
        Vector3 m_position;
        int32_t m_label = -1;

        bool operator==(const Point& other) const = default;
    };

    // An emitter.
    ModelParticleSource(uint32_t sourceID, const Point& point0, const Point& point1, const Point& point2);
    // An effector: the point in all three slots.
    ModelParticleSource(uint32_t sourceID, const Point& point);
    ModelParticleSource(const ModelParticleSource& other) = default;
    ModelParticleSource& operator=(const ModelParticleSource& other) = default;
    virtual ~ModelParticleSource() = default;

    // A new pooled source with the same kind, id, points and model id.
    vmk::shared_ptr<ModelParticleSource> Clone() const;
    // A new pooled source.
    static vmk::shared_ptr<ModelParticleSource> CreateEmitter(uint32_t sourceID, const Point& point0,
                                                              const Point& point1, const Point& point2);
    static vmk::shared_ptr<ModelParticleSource> CreateEffector(uint32_t sourceID, const Point& point);

    // Edits of the counted points; labels stay.
    virtual void Transform(const Matrix4x4& matrix);
    virtual void Translate(const Vector3& offset);
    // A unit quaternion; the flag is not used by sources.
    virtual void Rotate(const Quaternion& rotation, bool flag);
    // All three points: 1: (x, z) -> (z, -x); 2: (-x, -z); 3: (-z, x);
    // other values leave them alone. The flag is not used by sources.
    virtual void RotateQuarterTurns(int32_t turns, bool flag);

    bool IsEmitter() const { return m_isEmitter != 0; }
    uint32_t GetSourceID() const { return m_sourceID; }
    // Three for an emitter, one for an effector.
    int32_t GetCountedPointCount() const { return IsEmitter() ? NUM_POINTS : 1; }
    const Point& GetPoint(int32_t index) const { return m_points[index]; }
    Point& GetPoint(int32_t index) { return m_points[index]; }
    const std::array<Point, NUM_POINTS>& GetPoints() const { return m_points; }
    int32_t GetModelID() const { return m_modelID; }
    void SetModelID(int32_t modelID) { m_modelID = modelID; }
    // True the first time only: a source whose id names no definition is
    // met on every frame, and warned about once.
    bool TakeUnknownIdWarning()
    {
        const bool first = !m_unknownIdWarned;
        m_unknownIdWarned = true;
        return first;
    }

private:
    uint8_t m_isEmitter = 0;
    uint32_t m_sourceID = 0;
    std::array<Point, NUM_POINTS> m_points{};
    int32_t m_modelID = 0;
    bool m_unknownIdWarned = false;
};

} // namespace zun::graphics
