#include "libs/hal/render/HALTextures.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/Texture3D.h"
#include "libs/hal/render/TextureCube.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <algorithm>

namespace zun::render {

namespace {

// Pointers to `levels` mip images laid one after the other from `pData`,
// as many as `byteLength` holds whole (each level of `slices` images);
// returns the sum of the levels' sizes, all of them counted.
uint64_t LayOutMipImages(const void* pData, uint32_t width, uint32_t height, uint32_t slices, TextureFormat format,
                         uint32_t levels, uint64_t byteLength, const void** ppImages, bool halveSlices)
{
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    uint64_t offset = 0;
    for (uint32_t mip = 0; mip < levels; ++mip) {
        const uint64_t size = GetTextureDataSize(width, height, format, mip) * slices;
        ppImages[mip] = pBytes != nullptr && offset + size <= byteLength ? pBytes + offset : nullptr;
        offset += size;
        width = std::max(1u, width >> 1);
        height = std::max(1u, height >> 1);
        if (halveSlices) {
            slices = std::max(1u, slices >> 1);
        }
    }
    return offset;
}

constexpr uint32_t MAX_LEVELS = 32;

} // namespace

TextureFormat GetSingleChannelTextureFormat()
{
    return RenderDevice::Instance().GetDeviceCaps().m_SingleChannelRenderTargets ? FORMAT_A8 : FORMAT_RGB565;
}

TextureFormat GetHALTextureFormat(uint32_t formatFlags)
{
    TextureFormat format = FORMAT_UNKNOWN;
    if ((formatFlags & HAL_FORMAT_DXT1) != 0) {
        format = FORMAT_DXT1;
    } else if ((formatFlags & HAL_FORMAT_DXT5) != 0) {
        format = FORMAT_DXT5;
    } else if ((formatFlags & HAL_FORMAT_ETC2) != 0) {
        format = FORMAT_ETC2_RGBA8;
    } else if ((formatFlags & HAL_FORMAT_SINGLE_CHANNEL) != 0) {
        format = GetSingleChannelTextureFormat();
    } else if ((formatFlags & HAL_FORMAT_RGB8) != 0) {
        format = FORMAT_RGB8;
    } else if ((formatFlags & HAL_FORMAT_RGBA8) != 0) {
        format = FORMAT_RGBA8;
    }
    if ((formatFlags & HAL_FORMAT_SRGB) != 0 && format != FORMAT_UNKNOWN &&
        RenderDevice::Instance().GetDeviceCaps().m_SRGBTextures) {
        const TextureFormat twin = GetSRGBFormat(format);
        if (twin != FORMAT_UNKNOWN) {
            format = twin;
        }
    }
    return format;
}

SamplerStateDesc GetHALSamplerDesc(bool filtered, bool repeat)
{
    SamplerStateDesc desc;
    desc.m_Filter = filtered ? 7 : 0;
    const uint32_t wrap = repeat ? WRAP_REPEAT : WRAP_CLAMP_TO_EDGE;
    desc.m_WrapS = wrap;
    desc.m_WrapT = wrap;
    desc.m_WrapR = wrap;
    return desc;
}

bool CreateHALTexture2D(Texture2D& textureOut, uint32_t width, uint32_t height, const void* pData,
                        uint32_t dataMipLevels, uint64_t byteLength, bool hasMipLevels, bool filtered, bool repeat,
                        uint32_t formatFlags, int32_t option)
{
    TextureDesc textureDesc;
    textureDesc.m_Width = width;
    textureDesc.m_Height = height;
    textureDesc.m_Format = GetHALTextureFormat(formatFlags);
    textureDesc.m_CreationFlags = static_cast<uint32_t>(option);
    ZUN_ASSERT(textureDesc.m_Format != render::FORMAT_UNKNOWN);
    ZUN_ASSERT(!textureOut.IsCreated());
    textureDesc.m_MipChain = hasMipLevels;
    textureDesc.m_DataMipLevels = hasMipLevels ? std::max(1u, dataMipLevels) : 1;

    const void* images[MAX_LEVELS] = {};
    const void* const* ppImages = nullptr;
    if (pData != nullptr) {
        ZUN_ASSERT(dataMipLevels > 0);
        ZUN_ASSERT(textureDesc.m_DataMipLevels <= MAX_LEVELS);
        const uint64_t totalMipImageSize =
            LayOutMipImages(pData, width, height, 1, textureDesc.m_Format, textureDesc.m_DataMipLevels, byteLength,
                            images, false);
        ZUN_ASSERT(!hasMipLevels || textureDesc.m_DataMipLevels == 1 || totalMipImageSize <= byteLength);
        // The base image is read whole: a shorter buffer is the caller's
        // fault, never a read past its end.
        ZUN_ASSERT_MSG(images[0] != nullptr, "%llu bytes of texels for a %u x %u image of format %d",
                       static_cast<unsigned long long>(byteLength), width, height, textureDesc.m_Format);
        ppImages = images;
    }
    const bool created = textureOut.Create(textureDesc, ppImages, byteLength);
    if (created) {
        textureOut.SetSamplerState(GetHALSamplerDesc(filtered, repeat));
    }
    return created;
}

vmk::shared_ptr<Texture3D> CreateHALTexture3D(uint32_t width, uint32_t height, uint32_t depth, const void* pData,
                                              uint32_t dataMipLevels, uint64_t byteLength, bool filtered,
                                              bool repeat, uint32_t formatFlags)
{
    ZUN_ASSERT(RenderDevice::Instance().GetDeviceCaps().m_3DTextures);
    TextureDesc textureDesc;
    textureDesc.m_Width = width;
    textureDesc.m_Height = height;
    textureDesc.m_ArraySize = depth;
    textureDesc.m_Format = GetHALTextureFormat(formatFlags);
    ZUN_ASSERT(textureDesc.m_Format != render::FORMAT_UNKNOWN);
    textureDesc.m_DataMipLevels = std::max(1u, dataMipLevels);
    textureDesc.m_MipChain = textureDesc.m_DataMipLevels > 1;
    ZUN_ASSERT(textureDesc.m_DataMipLevels <= MAX_LEVELS);
    const void* images[MAX_LEVELS] = {};
    if (pData != nullptr) {
        LayOutMipImages(pData, width, height, depth, textureDesc.m_Format, textureDesc.m_DataMipLevels, byteLength,
                        images, true);
        ZUN_ASSERT(images[0] != nullptr);
    }
    auto texture = vmk::make_shared<Texture3D>("Texture3D");
    if (!texture->Create(textureDesc, pData != nullptr ? images : nullptr, byteLength)) {
        texture->Destroy("");
        return nullptr;
    }
    texture->SetSamplerState(GetHALSamplerDesc(filtered, repeat));
    return texture;
}

vmk::shared_ptr<TextureCube> CreateHALTextureCube(uint32_t width, uint32_t height,
                                                  const std::array<const void*, 6>& faceData,
                                                  uint32_t dataMipLevels, uint64_t faceByteLength, bool filtered,
                                                  uint32_t formatFlags)
{
    TextureDesc textureDesc;
    textureDesc.m_Width = width;
    textureDesc.m_Height = height;
    textureDesc.m_Format = GetHALTextureFormat(formatFlags);
    ZUN_ASSERT(textureDesc.m_Format != render::FORMAT_UNKNOWN);
    textureDesc.m_DataMipLevels = std::max(1u, dataMipLevels);
    textureDesc.m_MipChain = textureDesc.m_DataMipLevels > 1;
    ZUN_ASSERT(textureDesc.m_DataMipLevels <= MAX_LEVELS);
    const void* images[TextureCube::NUM_FACES][MAX_LEVELS] = {};
    TextureCube::FaceImages faces{};
    for (uint32_t face = 0; face < TextureCube::NUM_FACES; ++face) {
        if (faceData[face] == nullptr) {
            continue;
        }
        LayOutMipImages(faceData[face], width, height, 1, textureDesc.m_Format, textureDesc.m_DataMipLevels,
                        faceByteLength, images[face], false);
        ZUN_ASSERT(images[face][0] != nullptr);
        faces[face] = images[face];
    }
    auto texture = vmk::make_shared<TextureCube>("TextureCube");
    if (!texture->Create(textureDesc, faces, faceByteLength)) {
        texture->Destroy("");
        return nullptr;
    }
    // Cube maps are sampled by direction: edges always clamp.
    texture->SetSamplerState(GetHALSamplerDesc(filtered, false));
    return texture;
}

} // namespace zun::render
