#pragma once
// A GL_ELEMENT_ARRAY_BUFFER with its index type and count. Destroying it
// also drops the vertex-array objects that recorded it.

#include "libs/hal/render/BufferInterface.h"

#include <cstdint>

namespace zun {

class IndexBuffer : public BufferInterface {
public:
    IndexBuffer() = default;
    IndexBuffer(IndexBuffer&&) noexcept = default;
    IndexBuffer& operator=(IndexBuffer&&) noexcept = default;
    ~IndexBuffer() override;

    // `format` is INDEX_TYPE_U8, INDEX_TYPE_U16 or INDEX_TYPE_U32;
    // the count is the size over the index size.
    bool Create(uint32_t sizeInBytes, uint32_t flags, const void* pInitialData, int32_t format);
    MappedBuffer Map(uint32_t lockType, uint32_t offset, uint32_t size);
    bool Unmap();
    bool Update(uint32_t byteOffset, uint32_t dataSize, const void* pData, uint32_t updateType);
    void Destroy();

    // -1 without a buffer.
    int32_t GetFormat() const { return m_format; }
    uint32_t GetCount() const { return m_count; }

private:
    int32_t m_format = -1;
    uint32_t m_count = 0;
};

} // namespace zun
