#include "libs/hal/render/Texture3D.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::render {

Texture3D::Texture3D(const char* debugName) : Texture(debugName)
{
    m_type = GL_TEXTURE_3D;
}

Texture3D::~Texture3D()
{
    Destroy("");
}

bool Texture3D::Create(const TextureDesc& desc, const void* const* ppMipImages, uint64_t dataSize)
{
    ZUN_ASSERT_MSG(!m_GLTexture, "Call Destroy() before calling Create() again");
    const RenderDeviceCaps& deviceCaps = RenderDevice::Instance().GetDeviceCaps();
    ZUN_ASSERT(deviceCaps.m_3DTextures);
    // Volume images are specified through the OpenGL ES 3 entry points,
    // which have no block-compressed formats here.
    ZUN_ASSERT(!IsCompressedFormat(desc.m_Format));
    CreateNative(GL_TEXTURE_3D);
    m_Desc = desc;
    ComputeMipLevels();
    const GLTextureFormat& glFormat = GetGLFormat(desc.m_Format);
    const TextureDesc& textureDesc = m_Desc;

    // Mip levels halve all three sizes, as GL requires of a complete volume
    // (the memory record counts every level with all slices, as the size
    // rules do).
    uint64_t total = 0;
    uint32_t width = desc.m_Width;
    uint32_t height = desc.m_Height;
    uint32_t depth = std::max(1u, desc.m_ArraySize);
    const uint32_t levels = textureDesc.m_DataMipLevels > 1 ? m_faceMipLevels : 1;
    for (uint32_t iMip = 0; iMip < levels; ++iMip) {
        const uint64_t levelSize = GetTextureDataSize(width, height, desc.m_Format, iMip) * depth;
        const void* pData = nullptr;
        if (ppMipImages != nullptr && iMip < textureDesc.m_DataMipLevels && ppMipImages[iMip] != nullptr &&
            total + levelSize <= dataSize) {
            total += levelSize;
            pData = ppMipImages[iMip];
        }
        ZUN_GL(glTexImage3D(GL_TEXTURE_3D, desc.m_BaseLevel + static_cast<GLint>(iMip),
                            static_cast<GLint>(glFormat.m_InternalFormat), static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), static_cast<GLsizei>(depth), 0, glFormat.m_Format,
                            glFormat.m_Type, pData));
        CheckGLCall("glTexImage3D");
        width = std::max(1u, width >> 1);
        height = std::max(1u, height >> 1);
        depth = std::max(1u, depth >> 1);
    }
    if (m_faceMipLevels > 1 && levels == 1) {
        if (deviceCaps.m_GLContextAboveES1) {
            ZUN_GL(glGenerateMipmap(GL_TEXTURE_3D));
            CheckGLCall("glGenerateMipmap");
        } else {
            m_faceMipLevels = 1;
        }
    }
    return FinishCreate("");
}

} // namespace zun::render
