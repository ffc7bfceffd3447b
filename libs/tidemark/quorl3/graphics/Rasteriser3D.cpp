#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

int32_t Rasteriser3DClamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

void Rasteriser3D::ResetForTarget(int32_t width, int32_t height)
{
    m_targetWidth = width;
    m_targetHeight = height;
    m_storedLeft = 0;
    m_storedTop = 0;
    m_storedRight = width;
    m_storedBottom = height;
    SetViewport(0, 0, 0, 0, width, height);
}

void Rasteriser3D::SetViewport(int32_t offsetX, int32_t offsetY, int32_t left, int32_t top, int32_t right,
                               int32_t bottom)
{
    // Computed in 64 bits: the offsets and edges come from layout and content.
    auto place = [](int32_t offset, int32_t edge, int32_t size) {
        const int64_t value = int64_t(offset) + edge;
        return int32_t(std::clamp<int64_t>(value, 0, size));
    };
    m_clipLeft = place(offsetX, left, m_targetWidth);
    m_clipRight = std::max(m_clipLeft, place(offsetX, right, m_targetWidth));
    m_clipTop = place(offsetY, top, m_targetHeight);
    m_clipBottom = std::max(m_clipTop, place(offsetY, bottom, m_targetHeight));
    ResetCentre();
}

void Rasteriser3D::SetCentre(int32_t x, int32_t y)
{
    m_centreX = x;
    m_centreY = y;
}

void Rasteriser3D::ResetCentre()
{
    m_centreX = m_clipLeft + (m_clipRight - m_clipLeft) / 2;
    m_centreY = m_clipTop + (m_clipBottom - m_clipTop) / 2;
}

void Rasteriser3D::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_storedLeft = Rasteriser3DClamp(left, 0, m_targetWidth);
    m_storedTop = Rasteriser3DClamp(top, 0, m_targetHeight);
    m_storedRight = std::max(m_storedLeft, Rasteriser3DClamp(right, 0, m_targetWidth));
    m_storedBottom = std::max(m_storedTop, Rasteriser3DClamp(bottom, 0, m_targetHeight));
}

void Rasteriser3D::ApplyClipRect()
{
    SetViewport(0, 0, m_storedLeft, m_storedTop, m_storedRight, m_storedBottom);
}

void Rasteriser3D::SetDrawDistance(int32_t tiles)
{
    const int64_t distance = int64_t(tiles) * TILE_DEPTH;
    m_drawDistance = int32_t(std::clamp<int64_t>(distance, INT32_MIN, INT32_MAX));
}

bool Rasteriser3D::NeedsXClip(int32_t x0, int32_t x1, int32_t x2) const
{
    auto outside = [this](int32_t x) { return x < m_clipLeft || x >= m_clipRight; };
    return outside(x0) || outside(x1) || outside(x2);
}

bool Rasteriser3D::Contains(const RasterTriangle& triangle, int64_t x, int64_t y)
{
    int sign = 0;
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& a = triangle.m_corners[i];
        const RasterVertex& b = triangle.m_corners[(i + 1) % 3];
        const int64_t side = (int64_t(b.m_x) - a.m_x) * (y - a.m_y) - (int64_t(b.m_y) - a.m_y) * (x - a.m_x);
        if (side != 0) {
            const int edgeSign = side > 0 ? 1 : -1;
            if (sign != 0 && edgeSign != sign) {
                return false;
            }
            sign = edgeSign;
        }
    }
    return sign != 0;
}

} // namespace zun::tidemark
