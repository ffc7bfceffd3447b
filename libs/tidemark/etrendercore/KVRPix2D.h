#pragma once
// The render bridge's 2D surface: the software Pix2D bound to a pixel map
// (a Sprite32 whose pixels are drawn into), with the pixel-map helpers the
// title screen uses to fit and mirror its images. The surface keeps the
// pixel map alive; it draws into the pixels the map had when it was bound.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class KVRPix2D : public Pix2D {
public:
    KVRPix2D() = default;
    explicit KVRPix2D(const vmk::shared_ptr<Sprite32>& pixMap);

    // Binds the surface to the map's pixels (an empty map binds nothing).
    void SetPixMap(const vmk::shared_ptr<Sprite32>& pixMap);
    const vmk::shared_ptr<Sprite32>& GetPixMap() const { return m_pixMap; }

    // A drawing surface over a pixel map.
    static vmk::shared_ptr<KVRPix2D> CreateForPixMap(const vmk::shared_ptr<Sprite32>& pixMap);
    // The map's pixels resized to width x height with bilinear filtering
    // (pixel centres aligned; a 0 pixel counts as transparent black and a
    // result of alpha 0 is 0); an empty sprite for sizes of 0 or less.
    static vmk::shared_ptr<Sprite32> ResizePixMap(const Sprite32& source, int32_t width, int32_t height);
    // A copy mirrored left to right.
    static vmk::shared_ptr<Sprite32> MirrorPixMap(const Sprite32& source);

private:
    vmk::shared_ptr<Sprite32> m_pixMap;
};

} // namespace zun::tidemark
