#include "libs/hal/render/OGL/Texture2D_OGL.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderDeviceCaps_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::render {

namespace {

void SpecifyLevel(uint32_t target, int32_t level, const GLTextureFormat& glFormat, int32_t format, uint32_t width,
                  uint32_t height, uint32_t mip, const void* pData)
{
    if (IsCompressedFormat(format)) {
        ZUN_GL(glCompressedTexImage2D(target, level, glFormat.m_InternalFormat, static_cast<GLsizei>(width),
                                      static_cast<GLsizei>(height), 0,
                                      static_cast<GLsizei>(GetTextureDataSize(width, height, format, mip)), pData));
        CheckGLCall("glCompressedTexImage2D");
    } else {
        ZUN_GL(glTexImage2D(target, level, static_cast<GLint>(glFormat.m_InternalFormat), static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), 0, glFormat.m_Format, glFormat.m_Type, pData));
        CheckGLCall("glTexImage2D");
    }
}

} // namespace

Texture2D::Texture2D(const char* debugName) : Texture(debugName)
{
    m_type = GL_TEXTURE_2D;
}

Texture2D::~Texture2D()
{
    Destroy("");
}

bool Texture2D::Create(const TextureDesc& desc, const void* const* ppMipImages, uint32_t dataSize)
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
                const uint32_t mipImageSize = GetTextureDataSize(width, height, desc.m_Format, iMip);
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

} // namespace zun::render
