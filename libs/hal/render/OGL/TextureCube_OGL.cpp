#include "libs/hal/render/TextureCube.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::render {

namespace {

void SpecifyFaceLevel(uint32_t faceTarget, int32_t level, const GLTextureFormat& glFormat, int32_t format,
                      uint32_t width, uint32_t height, uint32_t mip, const void* pData)
{
    if (IsCompressedFormat(format)) {
        ZUN_GL(glCompressedTexImage2D(faceTarget, level, glFormat.m_InternalFormat, static_cast<GLsizei>(width),
                                      static_cast<GLsizei>(height), 0,
                                      GetTextureDataSizeForGL(width, height, format, mip), pData));
        CheckGLCall("glCompressedTexImage2D");
    } else {
        ZUN_GL(glTexImage2D(faceTarget, level, static_cast<GLint>(glFormat.m_InternalFormat),
                            static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, glFormat.m_Format,
                            glFormat.m_Type, pData));
        CheckGLCall("glTexImage2D");
    }
}

} // namespace

TextureCube::TextureCube(const char* debugName) : Texture(debugName)
{
    m_type = GL_TEXTURE_CUBE_MAP;
}

TextureCube::~TextureCube()
{
    Destroy("");
}

bool TextureCube::Create(const TextureDesc& desc, const FaceImages& faces, uint64_t faceDataSize)
{
    ZUN_ASSERT_MSG(!m_GLTexture, "Call Destroy() before calling Create() again");
    CreateNative(GL_TEXTURE_CUBE_MAP);
    m_Desc = desc;
    ComputeMipLevels();
    const GLTextureFormat& glFormat = GetGLFormat(desc.m_Format);
    const RenderDeviceCaps& deviceCaps = RenderDevice::Instance().GetDeviceCaps();
    const TextureDesc& textureDesc = m_Desc;
    const bool uploadChain = m_faceMipLevels > 1 && textureDesc.m_DataMipLevels > 1;

    for (uint32_t face = 0; face < NUM_FACES; ++face) {
        const uint32_t faceTarget = GetCubeFaceTarget(face);
        const void* const* ppMipImages = faces[face];
        const void* pBase = ppMipImages != nullptr ? ppMipImages[0] : nullptr;
        SpecifyFaceLevel(faceTarget, desc.m_BaseLevel, glFormat, desc.m_Format, desc.m_Width, desc.m_Height, 0, pBase);
        if (!uploadChain) {
            continue;
        }
        uint64_t totalMipImageSize = GetTextureDataSize(desc.m_Width, desc.m_Height, desc.m_Format, 0);
        uint32_t width = desc.m_Width;
        uint32_t height = desc.m_Height;
        for (uint32_t iMip = 1; iMip < m_faceMipLevels; ++iMip) {
            width = std::max(1u, width >> 1);
            height = std::max(1u, height >> 1);
            const uint64_t mipImageSize = GetTextureDataSize(width, height, desc.m_Format, iMip);
            const void* pData = nullptr;
            // Levels beyond the face's data stay unspecified rather than
            // read past it.
            if (ppMipImages != nullptr && iMip < textureDesc.m_DataMipLevels && ppMipImages[iMip] != nullptr &&
                totalMipImageSize + mipImageSize <= faceDataSize) {
                totalMipImageSize += mipImageSize;
                pData = ppMipImages[iMip];
            }
            SpecifyFaceLevel(faceTarget, desc.m_BaseLevel + static_cast<int32_t>(iMip), glFormat, desc.m_Format,
                             width, height, iMip, pData);
        }
    }
    if (m_faceMipLevels > 1 && !uploadChain) {
        if (!IsCompressedFormat(desc.m_Format)) {
            if (deviceCaps.m_GLContextAboveES1) {
                ZUN_GL(glGenerateMipmap(GL_TEXTURE_CUBE_MAP));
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
