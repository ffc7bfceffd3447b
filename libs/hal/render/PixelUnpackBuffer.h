#pragma once
// A GL_PIXEL_UNPACK_BUFFER: texels staged for a texture upload. Only write
// maps; the device must offer pixel-unpack buffers.

#include "libs/hal/render/BufferInterface.h"

#include <cstdint>

namespace zun {

class PixelUnpackBuffer : public BufferInterface {
public:
    PixelUnpackBuffer() = default;
    PixelUnpackBuffer(PixelUnpackBuffer&&) noexcept = default;
    PixelUnpackBuffer& operator=(PixelUnpackBuffer&&) noexcept = default;
    ~PixelUnpackBuffer() override;

    // Static or, with BUFFER_FLAG_DYNAMIC, stream draw usage.
    bool Create(uint32_t sizeInBytes, uint32_t flags, const void* pInitialData);
    MappedBuffer Map(uint32_t lockType, uint32_t offset, uint32_t size);
    bool Unmap();
    bool Update(uint32_t byteOffset, uint32_t dataSize, const void* pData, uint32_t updateType);
    void Destroy();

    // Binds it as the unpack source; true when GL reports it bound.
    bool Bind();
    void Unbind();
};

} // namespace zun
