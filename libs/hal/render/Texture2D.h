#pragma once
// A two-dimensional texture: created from a description and its mip images
// (each level half the size of the one before), updated by regions.

#include "libs/hal/render/Texture.h"

#include <cstdint>

namespace zun::render {

class Texture2D : public Texture {
public:
    explicit Texture2D(const char* debugName = "Texture2D");
    ~Texture2D() override;

    // `ppMipImages` holds one pointer per data mip level (null, or null
    // entries, leave levels unspecified); `dataSize` bounds them together.
    // True when the GL texture exists.
    bool Create(const TextureDesc& desc, const void* const* ppMipImages, uint64_t dataSize);

    // Replaces a region of a mip with texels of `format`. With a
    // pixel-unpack buffer bound, `pSrcTexelData` is an offset into it. A
    // thread without a render context of its own hands a copy of the texels
    // to the render-thread context, which uploads them if the texture still
    // lives then.
    virtual void Update(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                        const void* pSrcTexelData);
    // The upload itself, on a thread with a current GL context; null data
    // reads from the bound pixel-unpack buffer at offset 0.
    void UpdateSubImage(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                        const void* pSrcTexelData);
    // The byte count a sub-image upload of the region names: the image's
    // own size, except for ETC2 on drivers that measure from the top of the
    // texture (m_ETC2SubImageDoubleSize), where it is width x (y + height).
    static int32_t GetSubImageDataSize(uint32_t y, uint32_t width, uint32_t height, int32_t format, uint32_t mip);
};

// The GL name bound to GL_PIXEL_UNPACK_BUFFER (0 without the capability).
uint32_t GetBoundPixelUnpackBuffer();

} // namespace zun::render
