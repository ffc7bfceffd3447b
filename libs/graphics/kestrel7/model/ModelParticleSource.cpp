#include "libs/graphics/kestrel7/model/ModelParticleSource.h"

#include "libs/graphics/kestrel7/model/ModelPools.h"

namespace zun::graphics {

namespace {

Vector3 ParticlePointCross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

ModelParticleSource::ModelParticleSource(uint32_t sourceID, const Point& point0, const Point& point1,
                                         const Point& point2)
    : m_isEmitter(1), m_sourceID(sourceID), m_points{point0, point1, point2}
{
}

ModelParticleSource::ModelParticleSource(uint32_t sourceID, const Point& point)
    : m_isEmitter(0), m_sourceID(sourceID), m_points{point, point, point}
{
}

vmk::shared_ptr<ModelParticleSource> ModelParticleSource::Clone() const
{
    return ModelPools::CreateShared<ModelParticleSource>(*this);
}

vmk::shared_ptr<ModelParticleSource> ModelParticleSource::CreateEmitter(uint32_t sourceID, const Point& point0,
                                                                        const Point& point1, const Point& point2)
{
    return ModelPools::CreateShared<ModelParticleSource>(sourceID, point0, point1, point2);
}

vmk::shared_ptr<ModelParticleSource> ModelParticleSource::CreateEffector(uint32_t sourceID, const Point& point)
{
    return ModelPools::CreateShared<ModelParticleSource>(sourceID, point);
}

void ModelParticleSource::Transform(const Matrix4x4& matrix)
{
    for (int32_t i = 0; i < GetCountedPointCount(); ++i) {
        const Vector4 moved = matrix.TransformPoint(m_points[i].m_position);
        m_points[i].m_position = Vector3(moved.x, moved.y, moved.z);
    }
}

void ModelParticleSource::Translate(const Vector3& offset)
{
    for (int32_t i = 0; i < GetCountedPointCount(); ++i) {
        m_points[i].m_position = m_points[i].m_position + offset;
    }
}

void ModelParticleSource::Rotate(const Quaternion& rotation, bool /*flag*/)
{
    const Vector3 axis(rotation.x, rotation.y, rotation.z);
    for (int32_t i = 0; i < GetCountedPointCount(); ++i) {
        const Vector3& p = m_points[i].m_position;
        const Vector3 t = ParticlePointCross(axis, p) * 2.0f;
        m_points[i].m_position = p + t * rotation.w + ParticlePointCross(axis, t);
    }
}

void ModelParticleSource::RotateQuarterTurns(int32_t turns, bool /*flag*/)
{
    for (Point& point : m_points) {
        Vector3& p = point.m_position;
        const float x = p.x;
        const float z = p.z;
        switch (turns) {
        case 1:
            p.x = z;
            p.z = -x;
            break;
        case 2:
            p.x = -x;
            p.z = -z;
            break;
        case 3:
            p.x = -z;
            p.z = x;
            break;
        default:
            break;
        }
    }
}

} // namespace zun::graphics
