#pragma once
// A GL_ARRAY_BUFFER: vertex data of one or more streams. Destroying it also
// drops the vertex-array objects that read from it.

#include "libs/hal/render/BufferInterface.h"

namespace zun {

class VertexBuffer : public BufferInterface {
public:
    VertexBuffer() = default;
    VertexBuffer(VertexBuffer&&) noexcept = default;
    VertexBuffer& operator=(VertexBuffer&&) noexcept = default;
    ~VertexBuffer() override;

    // Static or, with BUFFER_FLAG_DYNAMIC, dynamic draw usage.
    bool Create(uint32_t sizeInBytes, uint32_t flags, const void* pInitialData);
    MappedBuffer Map(uint32_t lockType, uint32_t offset, uint32_t size);
    bool Unmap();
    bool Update(uint32_t byteOffset, uint32_t dataSize, const void* pData, uint32_t updateType);
    void Destroy();
};

} // namespace zun
