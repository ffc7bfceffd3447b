#include "libs/tidemark/quorl3/dash3d/ModelLit.h"

#include "libs/tidemark/quorl3/graphics/Trig.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

namespace {

int32_t g_modelLitNextId = 0;

} // namespace

vmk::shared_ptr<ModelLit> ModelLit::Create()
{
    vmk::shared_ptr<ModelLit> model = vmk::make_shared<ModelLit>();
    model->m_id = g_modelLitNextId++;
    model->m_weakSelf = model;
    return model;
}

void ModelLit::InvalidateCaches()
{
    m_boundsState = 0;
    m_aabbHalfX = -1;
    m_changed = true;
}

void ModelLit::CalculateBounds()
{
    if (m_boundsState == 1) {
        return;
    }
    m_height = 0;
    m_boundsState = 1;
    m_bottomY = 0;
    m_xzRadius = 0;
    int64_t r2 = 0;
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t x = m_vertexX[i];
        const int32_t y = m_vertexY[i];
        const int64_t z = m_vertexZ[i];
        m_height = std::max(m_height, -y);
        m_bottomY = std::max(m_bottomY, y);
        r2 = std::max(r2, x * x + z * z);
    }
    m_xzRadius = int32_t(std::sqrt(double(r2)) + 0.99);
    const double xz = m_xzRadius;
    m_radius = int32_t(std::sqrt(xz * xz + double(m_height) * m_height) + 0.99);
    m_diameter = m_radius + int32_t(std::sqrt(xz * xz + double(m_bottomY) * m_bottomY) + 0.99) + 1;
}

void ModelLit::CalculateBoundingRadius()
{
    if (m_boundsState == 2) {
        return;
    }
    m_boundsState = 2;
    int64_t d2 = 0;
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t x = m_vertexX[i];
        const int64_t y = m_vertexY[i];
        const int64_t z = m_vertexZ[i];
        d2 = std::max(d2, x * x + y * y + z * z);
    }
    m_radius = int32_t(std::sqrt(double(d2)) + 0.99);
    m_xzRadius = m_radius;
    m_diameter = 2 * m_radius + 1;
}

void ModelLit::CalculateAABB(int32_t angle)
{
    if (m_aabbHalfX != -1) {
        return;
    }
    // Angles come from content: a turn wraps.
    const int64_t sin = Trig::GetSinTable()[angle & Trig::MASK];
    const int64_t cos = Trig::GetCosTable()[angle & Trig::MASK];
    int64_t minX = 0;
    int64_t maxX = 0;
    int64_t minY = 0;
    int64_t maxY = 0;
    int64_t minZ = 0;
    int64_t maxZ = 0;
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t x = m_vertexX[i];
        const int64_t y = m_vertexY[i];
        const int64_t z = m_vertexZ[i];
        const int64_t turnedX = (x * cos + z * sin) >> 16;
        const int64_t turnedZ = (z * cos - x * sin) >> 16;
        minX = std::min(minX, turnedX);
        maxX = std::max(maxX, turnedX);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minZ = std::min(minZ, turnedZ);
        maxZ = std::max(maxZ, turnedZ);
    }
    m_aabbCentreX = int32_t((minX + maxX) / 2);
    m_aabbCentreY = int32_t((minY + maxY) / 2);
    m_aabbCentreZ = int32_t((minZ + maxZ) / 2);
    m_aabbHalfX = int32_t((maxX - minX + 1) / 2);
    m_aabbHalfY = int32_t((maxY - minY + 1) / 2);
    m_aabbHalfZ = int32_t((maxZ - minZ + 1) / 2);
    if (maxX - minX < 63) {
        m_aabbHalfX = 32;
    }
    if (maxZ - minZ < 63) {
        m_aabbHalfZ = 32;
    }
    if (m_padAabb) {
        m_aabbHalfX += 8;
        m_aabbHalfZ += 8;
    }
}

} // namespace zun::tidemark
