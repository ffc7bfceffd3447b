#pragma once
// The owner of one GL buffer object: creation, mapping, updates, moves and
// deletion, with the GPU-memory record of its store. Vertex, index and
// pixel-unpack buffers are built on it; the pooled buffers move buffers
// between owners without GL calls.
//
// Creation and mapping run on the thread of the locked render context (the
// main thread). Updates from other threads are queued for the render thread
// with a copy of their data (docs/render-device.md). Deletion always goes
// through the render-thread context.
//
// Sizes and ranges may come from content (model and image data): a map or
// an update outside the buffer fails cleanly with a warning instead of
// stopping the program. Everything else misused is fatal.

#include "libs/hal/render/RenderResource.h"

#include <cstdint>

namespace zun {

// Creation flags.
// Selects the dynamic usage hint; writing maps and updates need it.
constexpr uint32_t BUFFER_FLAG_DYNAMIC = 1;
// The buffer belongs to the pooled-buffer manager: never destroyed directly.
constexpr uint32_t BUFFER_FLAG_PERSISTENT = 2;
// Create leaves mark-as-dead tracking off.
constexpr uint32_t BUFFER_FLAG_NO_MARK_AS_DEAD = 4;
// Set after a failed mapping; the pool never takes such a buffer back.
constexpr uint32_t BUFFER_FLAG_INVALID = 8;

// Map lock types.
constexpr uint32_t LOCK_TYPE_READ = 0;
constexpr uint32_t LOCK_TYPE_WRITE = 1;
constexpr uint32_t LOCK_TYPE_READ_WRITE = 2;
// Orphans the whole store first; the map must start at offset 0.
constexpr uint32_t LOCK_TYPE_WRITE_DISCARD = 3;
constexpr uint32_t LOCK_TYPE_WRITE_NO_OVERWRITE = 5;

// Update types; the odd ones run on the calling thread when it has a render
// context of its own.
constexpr uint32_t BUFFER_UPDATE_WRITE = 0;
constexpr uint32_t BUFFER_UPDATE_WRITE_CURRENT_THREAD = 1;
// Re-specifies the whole store, then writes from offset 0.
constexpr uint32_t BUFFER_UPDATE_DISCARD = 2;
constexpr uint32_t BUFFER_UPDATE_DISCARD_CURRENT_THREAD = 3;
constexpr uint32_t BUFFER_UPDATE_NO_OVERWRITE = 4;
constexpr uint32_t BUFFER_UPDATE_NO_OVERWRITE_CURRENT_THREAD = 5;

inline bool IsUpdateTypeCurrentThread(uint32_t updateType)
{
    return (updateType & 1) != 0;
}

// A mapped range: the pointer is already advanced by the requested offset;
// null when the map failed. Owned data is a copy the caller frees.
struct MappedBuffer {
    void* m_pData = nullptr;
    bool m_owned = false;
};

class BufferInterface : public RenderResource {
public:
    BufferInterface();
    // Takes the source's GL buffer, sizes, flags and memory record without
    // GL calls; the source is left empty and marked dead.
    BufferInterface(BufferInterface&& other) noexcept;
    // The same; this buffer must have no GL buffer.
    BufferInterface& operator=(BufferInterface&& other) noexcept;
    ~BufferInterface() override;

    BufferInterface(const BufferInterface&) = delete;
    BufferInterface& operator=(const BufferInterface&) = delete;

    // A GL buffer of `sizeInBytes` (above 0) holding the initial data when
    // given. True when GL gave a name; the sizes and the memory record are
    // set either way.
    bool Create(const char* typeName, uint32_t target, uint32_t staticUsage, uint32_t dynamicUsage,
                uint32_t sizeInBytes, uint32_t flags, const void* pInitialData);
    // Maps `size` bytes from `offset` (0: to the end of the logical size).
    // Writing needs a dynamic buffer. A range outside the store maps
    // nothing.
    MappedBuffer Map(const char* typeName, uint32_t target, uint32_t staticUsage, uint32_t dynamicUsage,
                     uint32_t lockType, uint32_t offset, uint32_t size);
    // False when the store was corrupted while mapped; the buffer stays
    // usable.
    bool Unmap(const char* typeName, uint32_t target);
    // Writes the data at the offset of a dynamic buffer; false, writing
    // nothing, when the range lies outside the store. From another thread
    // the write is queued with a copy and runs while the buffer lives.
    bool Update(const char* typeName, uint32_t target, uint32_t respecUsage, uint32_t byteOffset, uint32_t dataSize,
                const void* pData, uint32_t updateType);
    // Forgets the memory record and deletes the GL buffer through the
    // render-thread context.
    void Destroy(const char* typeName, uint32_t target);

    uint32_t GetNativeBuffer() const { return m_GLBuffer; }
    bool IsCreated() const { return m_GLBuffer != 0; }
    bool IsMapped() const { return m_mapped; }
    bool IsDynamic() const { return (m_flags & BUFFER_FLAG_DYNAMIC) != 0; }
    bool IsPersistent() const { return (m_flags & BUFFER_FLAG_PERSISTENT) != 0; }
    uint32_t GetSizeInBytes() const { return m_sizeInBytes; }
    uint32_t GetPhysicalSizeInBytes() const { return m_physicalSizeInBytes; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    // The pooled-buffer manager hands a larger store to a smaller request.
    void SetSizeInBytes(uint32_t sizeInBytes);

protected:
    uint32_t GetNativeBufferInternal() const { return m_GLBuffer; }

private:
    void TakeFrom(BufferInterface& other);
    // The GL half of Update, on the thread that owns the GL context.
    void UpdateNow(const char* typeName, uint32_t target, uint32_t respecUsage, uint32_t byteOffset,
                   uint32_t dataSize, const void* pData, uint32_t updateType);

    uint32_t m_GLBuffer = 0;
    uint32_t m_sizeInBytes = 0;
    uint32_t m_physicalSizeInBytes = 0;
    uint32_t m_flags = 0;
    bool m_mapped = false;
};

} // namespace zun
