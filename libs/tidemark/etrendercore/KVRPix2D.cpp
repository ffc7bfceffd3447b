#include "libs/tidemark/etrendercore/KVRPix2D.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

// The source position of target index i in 16.16: the centres of the two
// grids aligned, clamped to the first and last source pixel.
int64_t KVRSourcePosition(int64_t i, int64_t sourceSize, int64_t targetSize)
{
    const int64_t position = ((2 * i + 1) * sourceSize * 65536) / (2 * targetSize) - 32768;
    return std::clamp<int64_t>(position, 0, (sourceSize - 1) * 65536);
}

uint32_t KVRChannel(uint32_t pixel, uint32_t shift)
{
    if (shift == 24) {
        const uint32_t alpha = pixel >> 24;
        return alpha != 0 ? alpha : (pixel != 0 ? 255 : 0);
    }
    return (pixel >> shift) & 0xFF;
}

} // namespace

KVRPix2D::KVRPix2D(const vmk::shared_ptr<Sprite32>& pixMap)
{
    SetPixMap(pixMap);
}

void KVRPix2D::SetPixMap(const vmk::shared_ptr<Sprite32>& pixMap)
{
    m_pixMap = pixMap;
    if (pixMap) {
        SetBuffer(pixMap->GetSharedPixels(), pixMap->GetWidth(), pixMap->GetHeight());
    } else {
        SetBuffer(SharedPixels(), 0, 0);
    }
}

vmk::shared_ptr<KVRPix2D> KVRPix2D::CreateForPixMap(const vmk::shared_ptr<Sprite32>& pixMap)
{
    return vmk::make_shared<KVRPix2D>(pixMap);
}

vmk::shared_ptr<Sprite32> KVRPix2D::ResizePixMap(const Sprite32& source, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        return vmk::make_shared<Sprite32>();
    }
    auto result = vmk::make_shared<Sprite32>(width, height);
    uint32_t* pOut = result->GetPixels();
    const uint32_t* pIn = source.GetPixels();
    if (pOut == nullptr || pIn == nullptr) {
        return result;
    }
    const int64_t sourceWidth = source.GetWidth();
    const int64_t sourceHeight = source.GetHeight();
    for (int32_t row = 0; row < height; ++row) {
        const int64_t fy = KVRSourcePosition(row, sourceHeight, height);
        const int64_t y0 = fy >> 16;
        const int64_t y1 = std::min(y0 + 1, sourceHeight - 1);
        const uint64_t wy = uint64_t(fy & 0xFFFF);
        for (int32_t column = 0; column < width; ++column) {
            const int64_t fx = KVRSourcePosition(column, sourceWidth, width);
            const int64_t x0 = fx >> 16;
            const int64_t x1 = std::min(x0 + 1, sourceWidth - 1);
            const uint64_t wx = uint64_t(fx & 0xFFFF);
            const uint32_t p00 = pIn[y0 * sourceWidth + x0];
            const uint32_t p01 = pIn[y0 * sourceWidth + x1];
            const uint32_t p10 = pIn[y1 * sourceWidth + x0];
            const uint32_t p11 = pIn[y1 * sourceWidth + x1];
            uint32_t pixel = 0;
            for (uint32_t shift = 0; shift <= 24; shift += 8) {
                const uint64_t top = KVRChannel(p00, shift) * (65536 - wx) + KVRChannel(p01, shift) * wx;
                const uint64_t bottom = KVRChannel(p10, shift) * (65536 - wx) + KVRChannel(p11, shift) * wx;
                const uint64_t value = (top * (65536 - wy) + bottom * wy + (uint64_t(1) << 31)) >> 32;
                pixel |= uint32_t(std::min<uint64_t>(value, 255)) << shift;
            }
            pOut[uint64_t(row) * width + column] = (pixel >> 24) == 0 ? 0 : pixel;
        }
    }
    return result;
}

vmk::shared_ptr<Sprite32> KVRPix2D::MirrorPixMap(const Sprite32& source)
{
    vmk::shared_ptr<Sprite32> mirrored = source.Copy();
    mirrored->FlipHorizontal();
    return mirrored;
}

} // namespace zun::tidemark
