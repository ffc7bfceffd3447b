#include "libs/hal/render/OGL/AsyncTexture2D_OGL.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstring>

namespace zun {

namespace {

// Frames past its close after which an upload whose fence still pends
// blocks on it, and how long (milliseconds).
constexpr int32_t STALL_FRAMES = -60;
constexpr float STALL_WAIT_MS = 100.0f;

} // namespace

AsyncTexture2D::AsyncTexture2D(const char* debugName)
    : render::Texture2D(debugName), DeviceOnEndFrame(false), DeviceCallback(false, 1)
{
}

AsyncTexture2D::~AsyncTexture2D()
{
    DropAllUploads();
    DeviceOnEndFrame::Unregister();
    DeviceCallback::Unregister();
    render::Texture::Destroy("");
}

bool AsyncTexture2D::NeedsRenderThreadHandOff()
{
    const RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    return pContext != nullptr && pContext->IsDeferred() && !pContext->IsContextThread();
}

bool AsyncTexture2D::Create(const render::TextureDesc& textureDesc, int32_t bufferFrames,
                            const void* const* ppMipImages, uint64_t dataSize)
{
    ZUN_ASSERT(textureDesc.m_SampleCount == 1 && !textureDesc.m_ReadBack && !textureDesc.m_RenderTarget);
    ZUN_ASSERT(bufferFrames > 0);
    ZUN_ASSERT(this_thread::IsMainThread());
    DeviceOnEndFrame::Register();
    DeviceCallback::Register(1);
    m_bufferFrames = bufferFrames;
    DropAllUploads();
    return render::Texture2D::Create(textureDesc, ppMipImages, dataSize);
}

void AsyncTexture2D::Destroy(const char* typeName)
{
    DropAllUploads();
    render::Texture::Destroy(typeName);
}

void AsyncTexture2D::Update(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                            const void* pSrcTexelData)
{
    Update(mip, x, y, width, height, format, pSrcTexelData, AsyncUpdateType::ASYNC);
}

void AsyncTexture2D::Update(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                            const void* pSrcTexelData, AsyncUpdateType updateType)
{
    ZUN_ASSERT(this_thread::IsMainThread() || updateType == AsyncUpdateType::SYNC);
    ZUN_ASSERT(pSrcTexelData || updateType == AsyncUpdateType::SYNC);
    ZUN_ASSERT((GetNativeTextureId() > 0) && (GetType() != render::TEXTURE_TYPE_UNKNOWN));
    ZUN_ASSERT_MSG(format == m_Desc.m_Format,
                   "AsyncTexture2D can only be updated with data of the same format it was created as");
    ValidateUpdateRegion(mip, x, y, 0, width, height, 1);

    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    const bool deferrable = caps.m_GLPixelUnpackBufferObjects && caps.m_MapBuffer && caps.m_SyncFenceObjectsAsync &&
                            width <= MAX_DEFERRED_SIZE && height <= MAX_DEFERRED_SIZE;
    if (updateType != AsyncUpdateType::ASYNC_NO_INVALIDATE) {
        std::lock_guard<std::mutex> lock(m_uploadListMutex);
        for (Upload& upload : m_uploads) {
            for (UploadRegion& region : upload.m_regions) {
                if (region.m_mip == static_cast<int32_t>(mip) && region.m_x == static_cast<int32_t>(x) &&
                    region.m_y == static_cast<int32_t>(y) && region.m_width == static_cast<int32_t>(width) &&
                    region.m_height == static_cast<int32_t>(height)) {
                    region.m_valid = false;
                }
            }
        }
    }
    if (updateType == AsyncUpdateType::SYNC || !deferrable) {
        render::Texture2D::Update(mip, x, y, width, height, format, pSrcTexelData);
        return;
    }
    Append(mip, x, y, width, height, pSrcTexelData);
}

void AsyncTexture2D::Append(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                            const void* pSrcTexelData)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    std::lock_guard<std::mutex> lock(m_uploadListMutex);
    // What GL reads of the caller's texels: a 16-bit format is copied at 16
    // bits, block formats by their blocks.
    const uint64_t uploadBytes64 = render::GetTextureUploadSize(width, height, m_Desc.m_Format, mip);
    ZUN_ASSERT(uploadBytes64 <= UINT32_MAX);
    const auto uploadBytes = static_cast<uint32_t>(uploadBytes64);

    Upload* pUpload = nullptr;
    for (Upload& candidate : m_uploads) {
        if (candidate.m_remainingFrames == m_bufferFrames &&
            candidate.m_bufferSize - candidate.m_bufferOffset >= uploadBytes) {
            pUpload = &candidate;
            break;
        }
    }
    if (pUpload == nullptr) {
        Upload& created = m_uploads.emplace_back();
        const uint64_t minimum =
            render::GetTextureUploadSize(MIN_STAGING_TEXELS, MIN_STAGING_TEXELS, m_Desc.m_Format, 0);
        created.m_bufferSize = static_cast<uint32_t>(std::max<uint64_t>(uploadBytes, minimum));
        created.m_remainingFrames = m_bufferFrames;
        pUpload = &created;
    }
    Upload& upload = *pUpload;
    ZUN_ASSERT(upload.m_bufferOffset + uint64_t(uploadBytes) <= upload.m_bufferSize);
    upload.m_regions.push_back(UploadRegion{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                            static_cast<int32_t>(width), static_cast<int32_t>(height),
                                            static_cast<int32_t>(mip), true});
    const uint32_t offset = upload.m_bufferOffset;
    upload.m_bufferOffset += uploadBytes;
    MapUpload(upload);
    if (upload.m_bufferData == nullptr) {
        ZUN_FAIL_NO_MESSAGE();
    }
    std::memcpy(upload.m_bufferData + offset, pSrcTexelData, uploadBytes);
    ZUN_ASSERT(upload.m_remainingFrames > 0);
}

void AsyncTexture2D::MapUpload(Upload& upload)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    std::lock_guard<std::mutex> lock(upload.m_mutex);
    // Persistent, so the pool keeps it when the upload retires: one GL
    // buffer serves upload after upload instead of one per update.
    const uint32_t flags = BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT | BUFFER_FLAG_NO_MARK_AS_DEAD;
    if (!upload.m_pixelBuffer.IsCreated()) {
        upload.m_pixelBuffer.Acquire(upload.m_bufferSize, flags, nullptr);
    }
    if (!upload.m_pixelBuffer.IsMapped()) {
        upload.m_bufferData = static_cast<uint8_t*>(
            upload.m_pixelBuffer.Map(LOCK_TYPE_WRITE_NO_OVERWRITE, 0, upload.m_bufferSize).m_pData);
    }
    if (upload.m_bufferData == nullptr) {
        if (upload.m_pixelBuffer.IsMapped()) {
            upload.m_pixelBuffer.Unmap();
        }
        upload.m_pixelBuffer.SetFlags(upload.m_pixelBuffer.GetFlags() | BUFFER_FLAG_INVALID);
        upload.m_pixelBuffer.ReturnToPool();
        upload.m_pixelBuffer.Acquire(upload.m_bufferSize, BUFFER_FLAG_DYNAMIC | BUFFER_FLAG_PERSISTENT, nullptr);
        upload.m_bufferData = static_cast<uint8_t*>(
            upload.m_pixelBuffer.Map(LOCK_TYPE_WRITE_NO_OVERWRITE, 0, upload.m_bufferSize).m_pData);
        ZUN_ASSERT_MSG(upload.m_bufferData, "Mapped pixel buffer was still null after replacing with fresh pixel "
                                            "buffer - we cannot recover, likely driver issue");
    }
}

void AsyncTexture2D::OnEndFrame()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    {
        std::lock_guard<std::mutex> lock(m_uploadListMutex);
        if (m_uploads.empty() || !IsCreated()) {
            return;
        }
        ZUN_ASSERT(m_bufferFrames > 0);
        for (Upload& upload : m_uploads) {
            --upload.m_remainingFrames;
            ZUN_ASSERT(upload.m_resetId.IsContextResetIdValid());
            std::lock_guard<std::mutex> uploadLock(upload.m_mutex);
            if (upload.m_bufferData != nullptr) {
                if (upload.m_pixelBuffer.Unmap()) {
                    upload.m_syncFence.Insert();
                } else {
                    upload.m_remainingFrames = 0;
                    upload.m_pixelBuffer.SetFlags(upload.m_pixelBuffer.GetFlags() | BUFFER_FLAG_INVALID);
                    upload.m_pixelBuffer.ReturnToPool();
                    upload.m_regions.clear();
                }
                upload.m_bufferData = nullptr;
            }
        }
    }
    if (NeedsRenderThreadHandOff()) {
        const RenderResourceRef ref = GetRef();
        RenderDevice::Instance().GetRenderThreadRenderContext()->ExecuteOrRecord([this, ref](RenderContext& context) {
            if (context.IsResourceAlive(ref)) {
                UploadReady();
            }
        });
    } else {
        UploadReady();
    }
    std::lock_guard<std::mutex> lock(m_uploadListMutex);
    while (!m_uploads.empty() && m_uploads.front().m_uploaded.load(std::memory_order_acquire)) {
        Upload& upload = m_uploads.front();
        ZUN_ASSERT(upload.m_remainingFrames <= 0 && !upload.m_syncFence.IsCreated());
        DestroyUpload(upload);
        m_uploads.pop_front();
    }
}

void AsyncTexture2D::UploadReady()
{
    std::lock_guard<std::mutex> lock(m_uploadListMutex);
    if (m_uploads.empty()) {
        return;
    }
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    for (Upload& upload : m_uploads) {
        if (upload.m_syncFence.IsCreated()) {
            if (upload.m_syncFence.IsSignalled()) {
                upload.m_syncFence.Release();
            } else if (upload.m_remainingFrames < STALL_FRAMES) {
                upload.m_syncFence.ClientWait(STALL_WAIT_MS);
            }
        }
        if (upload.m_remainingFrames > 0 || upload.m_syncFence.IsCreated()) {
            // Younger uploads are not ready either.
            break;
        }
        if (upload.m_uploaded.load(std::memory_order_acquire)) {
            continue;
        }
        ZUN_ASSERT(!upload.m_pixelBuffer.IsMapped());
        if (!upload.m_regions.empty()) {
            if (!upload.m_pixelBuffer.Bind()) {
                continue;
            }
            uint64_t offset = 0;
            for (const UploadRegion& region : upload.m_regions) {
                const auto width = static_cast<uint32_t>(region.m_width);
                const auto height = static_cast<uint32_t>(region.m_height);
                const auto mip = static_cast<uint32_t>(region.m_mip);
                if (region.m_valid) {
                    if (caps.m_GLPrefer64x64TextureUpdate && caps.m_GLCopyImage) {
                        // The staged copy through a temporary texture needs an
                        // image copy, which this backend's OpenGL ES 2
                        // interface does not offer; no device here reports
                        // both capabilities.
                        ZUN_FAIL_NO_MESSAGE();
                    }
                    UpdateSubImage(mip, static_cast<uint32_t>(region.m_x), static_cast<uint32_t>(region.m_y), width,
                                   height, m_Desc.m_Format, reinterpret_cast<const void*>(uintptr_t(offset)));
                }
                offset += render::GetTextureUploadSize(width, height, m_Desc.m_Format, mip);
            }
            upload.m_pixelBuffer.Unbind();
        }
        upload.m_uploaded.store(true, std::memory_order_release);
    }
}

void AsyncTexture2D::DestroyUpload(Upload& upload)
{
    ZUN_ASSERT(zun::this_thread::IsMainThread());
    std::lock_guard<std::mutex> lock(upload.m_mutex);
    if (upload.m_pixelBuffer.IsMapped()) {
        upload.m_pixelBuffer.Unmap();
        upload.m_bufferData = nullptr;
        ZUN_GL(glFlush());
        CheckGLCall("glFlush");
    }
    upload.m_syncFence.Release();
    upload.m_regions.clear();
    // Given back exactly once: the pool keeps it (persistent, valid) or
    // destroys it; the emptied pooled buffer has nothing left to return.
    upload.m_pixelBuffer.ReturnToPool();
}

void AsyncTexture2D::DropAllUploads()
{
    std::lock_guard<std::mutex> lock(m_uploadListMutex);
    if (m_uploads.empty()) {
        return;
    }
    ZUN_ASSERT(this_thread::IsMainThread());
    for (Upload& upload : m_uploads) {
        DestroyUpload(upload);
    }
    m_uploads.clear();
}

void AsyncTexture2D::OnDeviceLost()
{
    DropAllUploads();
}

void AsyncTexture2D::OnDeviceReset(bool afterReset)
{
    if (!afterReset) {
        OnDeviceLost();
    }
}

std::vector<AsyncTexture2D::UploadInfo> AsyncTexture2D::GetUploads() const
{
    std::lock_guard<std::mutex> lock(m_uploadListMutex);
    std::vector<UploadInfo> uploads;
    for (const Upload& upload : m_uploads) {
        const auto valid = static_cast<uint32_t>(std::count_if(upload.m_regions.begin(), upload.m_regions.end(),
                                                               [](const UploadRegion& r) { return r.m_valid; }));
        uploads.push_back(UploadInfo{upload.m_bufferSize, upload.m_bufferOffset, upload.m_remainingFrames,
                                     static_cast<uint32_t>(upload.m_regions.size()), valid,
                                     upload.m_bufferData != nullptr, upload.m_syncFence.IsCreated()});
    }
    return uploads;
}

} // namespace zun
