#include "libs/hal/render/Texture2D.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zun::render {

namespace {

void SpecifyLevel(uint32_t target, int32_t level, const GLTextureFormat& glFormat, int32_t format, uint32_t width,
                  uint32_t height, uint32_t mip, const void* pData)
{
    if (IsCompressedFormat(format)) {
        ZUN_GL(glCompressedTexImage2D(target, level, glFormat.m_InternalFormat, static_cast<GLsizei>(width),
                                      static_cast<GLsizei>(height), 0,
                                      GetTextureDataSizeForGL(width, height, format, mip), pData));
        CheckGLCall("glCompressedTexImage2D");
    } else {
        ZUN_GL(glTexImage2D(target, level, static_cast<GLint>(glFormat.m_InternalFormat), static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), 0, glFormat.m_Format, glFormat.m_Type, pData));
        CheckGLCall("glTexImage2D");
    }
}

} // namespace

uint32_t GetBoundPixelUnpackBuffer()
{
    if (!RenderDevice::Instance().GetDeviceCaps().m_GLPixelUnpackBufferObjects) {
        return 0;
    }
    GLint currentPixelBufferId = 0;
    ZUN_GL(glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &currentPixelBufferId));
    CheckGLCall("glGetIntegerv GL_PIXEL_UNPACK_BUFFER_BINDING");
    return static_cast<uint32_t>(currentPixelBufferId);
}

Texture2D::Texture2D(const char* debugName) : Texture(debugName)
{
    m_type = GL_TEXTURE_2D;
}

Texture2D::~Texture2D()
{
    Destroy("");
}

bool Texture2D::Create(const TextureDesc& desc, const void* const* ppMipImages, uint64_t dataSize)
{
    ZUN_ASSERT_MSG(!m_GLTexture, "Call Destroy() before calling Create() again");
    const uint32_t target = desc.m_SampleCount >= 2 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    CreateNative(target);
    m_type = static_cast<int32_t>(target);
    m_Desc = desc;
    ComputeMipLevels();
    const GLTextureFormat& glFormat = GetGLFormat(desc.m_Format);
    const RenderDeviceCaps& deviceCaps = RenderDevice::Instance().GetDeviceCaps();
    const TextureDesc& textureDesc = m_Desc;

    if (target == GL_TEXTURE_2D_MULTISAMPLE) {
        ZUN_ASSERT(deviceCaps.m_MultisampleTextures == true);
        // Multisample storage is an OpenGL ES 3.1 path, never taken by the
        // contexts of this backend.
        ZUN_FAIL_NO_MESSAGE();
    }

    const void* pBase = ppMipImages != nullptr ? ppMipImages[0] : nullptr;
    SpecifyLevel(target, desc.m_BaseLevel, glFormat, desc.m_Format, desc.m_Width, desc.m_Height, 0, pBase);

    if (m_faceMipLevels > 1) {
        if (textureDesc.m_DataMipLevels > 1) {
            const uint32_t maxLevels = m_faceMipLevels;
            uint64_t totalMipImageSize = GetTextureDataSize(desc.m_Width, desc.m_Height, desc.m_Format, 0);
            uint32_t width = desc.m_Width;
            uint32_t height = desc.m_Height;
            uint32_t iMip = 1;
            for (; iMip < maxLevels; ++iMip) {
                width = std::max(1u, width >> 1);
                height = std::max(1u, height >> 1);
                const uint64_t mipImageSize = GetTextureDataSize(width, height, desc.m_Format, iMip);
                ZUN_ASSERT(mipImageSize > 0);
                const void* pData = nullptr;
                if (ppMipImages != nullptr && iMip < textureDesc.m_DataMipLevels && ppMipImages[iMip] != nullptr) {
                    if (totalMipImageSize + mipImageSize > dataSize) {
                        break;
                    }
                    totalMipImageSize += mipImageSize;
                    pData = ppMipImages[iMip];
                }
                SpecifyLevel(target, desc.m_BaseLevel + static_cast<int32_t>(iMip), glFormat, desc.m_Format, width,
                             height, iMip, pData);
            }
            ZUN_ASSERT(iMip == maxLevels);
        } else if (!IsCompressedFormat(desc.m_Format)) {
            if (deviceCaps.m_GLContextAboveES1) {
                ZUN_GL(glGenerateMipmap(target));
                CheckGLCall("glGenerateMipmap");
            } else {
                m_faceMipLevels = 1;
            }
        } else {
            ZUN_ASSERT(textureDesc.m_DataMipLevels > 1);
        }
    }
    return FinishCreate("");
}

void Texture2D::Update(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                       const void* pSrcTexelData)
{
    ZUN_ASSERT_MSG(m_GLTexture && (GetType() != TEXTURE_TYPE_UNKNOWN), "Invalid native texture ID %d or type %d",
                   static_cast<int>(m_GLTexture), static_cast<int>(GetType()));
    RenderDevice& device = RenderDevice::Instance();
    RenderContext* pOwnContext = device.GetCurrentThreadRenderContext();
    // A bound pixel-unpack buffer can only be bound on a thread with a GL
    // context: the pointer is an offset into it.
    if (pOwnContext != nullptr && GetBoundPixelUnpackBuffer() != 0) {
        UpdateSubImage(mip, x, y, width, height, format, pSrcTexelData);
        return;
    }
    ZUN_ASSERT(pSrcTexelData);
    ValidateUpdateRegion(mip, x, y, 0, width, height, 1);

    RenderContext* pRenderContext = device.GetRenderThreadRenderContext();
    ZUN_ASSERT(pRenderContext != nullptr);
    if (pOwnContext != nullptr || pRenderContext->IsContextThread()) {
        UpdateSubImage(mip, x, y, width, height, format, pSrcTexelData);
        return;
    }
    // Another thread without GL: the render thread uploads a copy.
    const uint64_t size = GetTextureUploadSize(width, height, format, mip);
    std::shared_ptr<uint8_t[]> copy(new uint8_t[size]);
    std::memcpy(copy.get(), pSrcTexelData, size);
    const RenderResourceRef ref = GetRef();
    pRenderContext->ExecuteOrRecord([this, ref, copy, mip, x, y, width, height, format](RenderContext& context) {
        if (context.IsResourceAlive(ref) && m_GLTexture != 0 && width != 0) {
            UpdateSubImage(mip, x, y, width, height, format, copy.get());
        }
    });
}

int32_t Texture2D::GetSubImageDataSize(uint32_t y, uint32_t width, uint32_t height, int32_t format, uint32_t mip)
{
    // Some drivers measure an ETC2 sub-image from the top of the texture
    // down to its last row.
    if (IsETC2Format(format) && RenderDevice::Instance().GetDeviceCaps().m_ETC2SubImageDoubleSize) {
        return GetTextureDataSizeForGL(width, y + height, format, mip);
    }
    return GetTextureDataSizeForGL(width, height, format, mip);
}

void Texture2D::UpdateSubImage(uint32_t mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t format,
                               const void* pSrcTexelData)
{
    ZUN_ASSERT(m_GLTexture && (GetType() != TEXTURE_TYPE_UNKNOWN));
    ValidateUpdateRegion(mip, x, y, 0, width, height, 1);
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    if (pSrcTexelData == nullptr && caps.m_GLPixelUnpackBufferObjects) {
        const uint32_t currentPixelBufferId = GetBoundPixelUnpackBuffer();
        ZUN_ASSERT(currentPixelBufferId);
    }
    const uint32_t type = static_cast<uint32_t>(m_type);
    const GLTextureFormat& glFormat = GetGLFormat(format);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ZUN_GL(glBindTexture(type, m_GLTexture));
        CheckGLCall("glBindTexture");
        const bool counted = m_Desc.m_SampleMipLevels != 0;
        if (counted) {
            m_updateCounter.fetch_add(1, std::memory_order_acq_rel);
        }
        if (IsCompressedFormat(format)) {
            ZUN_ASSERT(x % 4 == 0 && y % 4 == 0);
            ZUN_ASSERT(std::max(width, 4u) % 4 == 0 && std::max(height, 4u) % 4 == 0);
            const int32_t imageSize = GetSubImageDataSize(y, width, height, format, mip);
            ZUN_GL(glCompressedTexSubImage2D(type, static_cast<GLint>(mip), static_cast<GLint>(x),
                                             static_cast<GLint>(y), static_cast<GLsizei>(width),
                                             static_cast<GLsizei>(height), glFormat.m_InternalFormat, imageSize,
                                             pSrcTexelData));
            CheckGLCall("glCompressedTexSubImage2D");
        } else {
            ZUN_ASSERT(GetFormatDepthBits(format) == 0 || RenderDevice::Instance().GetDeviceCaps().m_GLDepthTextureLoad);
            ZUN_GL(glTexSubImage2D(type, static_cast<GLint>(mip), static_cast<GLint>(x), static_cast<GLint>(y),
                                   static_cast<GLsizei>(width), static_cast<GLsizei>(height), glFormat.m_Format,
                                   glFormat.m_Type, pSrcTexelData));
            CheckGLCall("glTexSubImage2D");
        }
        if (counted) {
            m_updateCounter.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    if (RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext()) {
        pContext->RestoreTextureBinding();
    }
}

} // namespace zun::render
