#pragma once
// A 2D texture whose region updates can be deferred: the texels are copied
// at once into a mapped pixel-unpack buffer from the pool, and the GL
// upload from that buffer happens at a later frame end, once the buffer's
// sync fence shows the GPU is done with it. Many small updates of one frame
// share one staging buffer (at least 512 x 512 texels) and one fence.
//
// Deferring needs pixel-unpack buffers, buffer mapping and sync objects
// (OpenGL ES 3; the forced ES 2 profile here has none, so updates fall back
// to the synchronous Texture2D update) and regions of at most 1024 x 1024.
// A deferred or synchronous update drops pending updates of the identical
// region, so older data never lands over newer.
//
// Main thread, except SYNC updates (any thread with a locked context).

#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/render/DeviceOnEndFrame.h"
#include "libs/hal/render/PixelUnpackBuffer.h"
#include "libs/hal/render/PooledBuffer.h"
#include "libs/hal/render/SyncFence.h"
#include "libs/hal/render/Texture2D.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

namespace zun {

enum class AsyncUpdateType : int32_t {
    // Deferred when possible; pending updates of the same region dropped.
    ASYNC = 0,
    // At once through Texture2D (after dropping pending updates of the
    // region).
    SYNC = 1,
    // Deferred when possible; pending updates left as they are.
    ASYNC_NO_INVALIDATE = 2,
};

class AsyncTexture2D : public render::Texture2D, public DeviceOnEndFrame, public DeviceCallback {
public:
    // Regions larger than this in either direction upload at once.
    static constexpr uint32_t MAX_DEFERRED_SIZE = 1024;
    // Staging buffers hold at least this many texels on a side.
    static constexpr uint32_t MIN_STAGING_TEXELS = 512;

    explicit AsyncTexture2D(const char* debugName = "AsyncTexture2D");
    ~AsyncTexture2D() override;

    // Main thread. `bufferFrames` (above 0): frame ends an upload stays
    // open for updates and then in flight; texels reach the texture at the
    // earliest at that many frame ends.
    bool Create(const render::TextureDesc& desc, int32_t bufferFrames, const void* const* ppMipImages,
                uint64_t dataSize);
    // ASYNC update.
    void Update(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                const void* pSrcTexelData) override;
    void Update(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                const void* pSrcTexelData, AsyncUpdateType updateType);
    // Drops the pending uploads, then the GL texture.
    void Destroy(const char* typeName) override;

    // Closes the open upload (unmap, fence), uploads what the GPU released
    // and retires what was uploaded.
    void OnEndFrame() override;
    void OnDeviceLost() override;
    void OnDeviceReset(bool afterReset) override;
    // The render-thread context is deferred and the caller is not its
    // thread (never on this platform).
    static bool NeedsRenderThreadHandOff();

    // What tests look at: the pending uploads, oldest first.
    struct UploadInfo {
        uint32_t m_bufferSize;
        uint32_t m_bufferOffset;
        int32_t m_remainingFrames;
        uint32_t m_regions;
        uint32_t m_validRegions;
        bool m_mapped;
        bool m_fenced;
    };
    std::vector<UploadInfo> GetUploads() const;

private:
    struct UploadRegion {
        int32_t m_x;
        int32_t m_y;
        int32_t m_width;
        int32_t m_height;
        int32_t m_mip;
        bool m_valid;
    };
    struct Upload {
        ContextResetId m_resetId;
        PooledBuffer<PixelUnpackBuffer> m_pixelBuffer;
        SyncFence m_syncFence;
        uint8_t* m_bufferData = nullptr;
        uint32_t m_bufferSize = 0;
        uint32_t m_bufferOffset = 0;
        int32_t m_remainingFrames = 0;
        std::atomic<bool> m_uploaded{false};
        std::mutex m_mutex;
        std::vector<UploadRegion> m_regions;
    };

    void Append(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* pSrcTexelData);
    void MapUpload(Upload& upload);
    void DestroyUpload(Upload& upload);
    void DropAllUploads();
    void UploadReady();

    int32_t m_bufferFrames = 4;
    mutable std::mutex m_uploadListMutex;
    std::list<Upload> m_uploads;
};

} // namespace zun
