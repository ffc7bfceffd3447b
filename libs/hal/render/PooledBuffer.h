#pragma once
// Buffers handed from owner to owner instead of being made and deleted:
// a pooled buffer gives its GL buffer back to the pool of its kind, which
// hands it to a later request of about its size once the GPU is done with
// it (three frames later). Moving a buffer between owners makes no GL call.
//
// Only persistent, dynamic buffers of the current context generation that
// are neither mapped nor marked invalid go back to a pool; the others are
// destroyed. Main thread.

#include "libs/hal/render/BufferInterface.h"
#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/Singleton.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <utility>

namespace zun {

class RenderContext;

// The current frame of the render-thread context, 0 without one.
uint64_t GetRenderFrameNumber();

template <class T>
class BufferPool : public vmk::Singleton<BufferPool<T>>, public DeviceCallback {
public:
    // Frames a returned buffer rests before it is handed out again.
    static constexpr uint64_t REST_FRAMES = 3;
    // A request takes a buffer at most this much larger than it.
    static constexpr float SIZE_SLACK = 1.55f;

    BufferPool() : DeviceCallback(true, 0) {}
    ~BufferPool() override { Clear(); }

    // Moves a rested buffer of the smallest fitting size into `target`
    // (which must be empty); false when none fits. Each size keeps its
    // buffers in return order, so the oldest is at the front and the first
    // look decides.
    bool Take(T& target, uint32_t sizeInBytes)
    {
        const uint64_t frame = GetRenderFrameNumber();
        for (auto bucket = m_free.lower_bound(sizeInBytes); bucket != m_free.end(); ++bucket) {
            if (static_cast<float>(sizeInBytes) * SIZE_SLACK < static_cast<float>(bucket->first)) {
                return false;
            }
            vmk::deque<Entry>& entries = bucket->second;
            if (!entries.empty() && entries.front().m_frame + REST_FRAMES < frame) {
                target = std::move(entries.front().m_buffer);
                entries.pop_front();
                return true;
            }
        }
        return false;
    }

    // Keeps a returned buffer for later requests.
    void Give(T&& buffer)
    {
        const uint32_t size = buffer.GetPhysicalSizeInBytes();
        m_free[size].push_back(Entry{std::move(buffer), GetRenderFrameNumber()});
    }

    // Destroys every buffer the pool holds.
    void Clear()
    {
        for (auto& bucket : m_free) {
            for (Entry& entry : bucket.second) {
                entry.m_buffer.SetFlags(entry.m_buffer.GetFlags() & ~BUFFER_FLAG_PERSISTENT);
                entry.m_buffer.Destroy();
            }
        }
        m_free.clear();
    }

    uint32_t GetFreeCount() const
    {
        uint32_t count = 0;
        for (const auto& bucket : m_free) {
            count += static_cast<uint32_t>(bucket.second.size());
        }
        return count;
    }

    // Their GL buffers belong to the context that goes.
    void OnDeviceReset(bool afterReset) override
    {
        if (!afterReset) {
            Clear();
        }
    }

private:
    struct Entry {
        T m_buffer;
        uint64_t m_frame = 0;
    };

    // By physical size. A deque: entries never move once in it (a buffer
    // move is not free: it re-keys the buffer's records).
    vmk::flat_map<uint32_t, vmk::deque<Entry>> m_free;
};

template <class T>
class PooledBuffer : public T {
public:
    PooledBuffer() = default;
    // Gives the buffer back.
    ~PooledBuffer() override { ReturnToPool(); }

    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;

    // Gives back what it holds, then takes a rested pooled buffer of about
    // the size (a request's flags do not matter then) or makes one with the
    // flags; writes the data when given. True when a buffer is held.
    bool Acquire(uint32_t sizeInBytes, uint32_t flags, const void* pData)
    {
        ReturnToPool();
        BufferPool<T>* pPool = BufferPool<T>::InstancePtr();
        if (pPool != nullptr && pPool->Take(*this, sizeInBytes)) {
            this->SetSizeInBytes(sizeInBytes);
            if (pData != nullptr) {
                this->Update(0, sizeInBytes, pData, BUFFER_UPDATE_WRITE_CURRENT_THREAD);
            }
            return true;
        }
        return this->Create(sizeInBytes, flags, pData);
    }

    // Back to the pool when it can serve again, else destroyed.
    void ReturnToPool()
    {
        if (!this->IsCreated()) {
            this->Destroy();
            return;
        }
        BufferPool<T>* pPool = BufferPool<T>::InstancePtr();
        const uint32_t flags = this->GetFlags();
        const bool reusable = pPool != nullptr && this->IsPersistent() && this->IsDynamic() && !this->IsMapped() &&
                              (flags & BUFFER_FLAG_INVALID) == 0 && this->GetContextResetId().IsContextResetIdValid();
        if (reusable) {
            T& self = *this;
            pPool->Give(std::move(self));
            return;
        }
        this->SetFlags(flags & ~BUFFER_FLAG_PERSISTENT);
        this->Destroy();
    }
};

// A growing list of streaming vertex buffers: every draw of a frame that
// streams its vertices takes the next one, so no buffer the GPU may still
// read is overwritten.
class DynamicBuffer {
public:
    // `flags` of the buffers it makes; dynamic and persistent by default.
    explicit DynamicBuffer(uint32_t flags = BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT);
    ~DynamicBuffer();

    DynamicBuffer(const DynamicBuffer&) = delete;
    DynamicBuffer& operator=(const DynamicBuffer&) = delete;

    // Moves to a fresh buffer of the context's current frame, making one
    // when the list is used up.
    void Next(RenderContext& context);
    // The current buffer takes the data.
    bool SetData(const void* pData, uint32_t dataSize);
    VertexBuffer& GetCurrent();
    uint32_t GetBufferCount() const { return static_cast<uint32_t>(m_buffers.size()); }

private:
    uint32_t m_flags;
    vmk::vector<vmk::unique_ptr<PooledBuffer<VertexBuffer>>> m_buffers;
    uint32_t m_index = 0;
    uint64_t m_frame = 0;
};

} // namespace zun
