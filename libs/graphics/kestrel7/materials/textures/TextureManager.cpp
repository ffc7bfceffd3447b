#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"

#include "libs/constants/Priority.h"
#include "libs/graphics/kestrel7/materials/textures/TextureContainers.h"
#include "libs/graphics/kestrel7/materials/textures/TextureWarnings.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/Texture3D.h"
#include "libs/hal/render/TextureCube.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"

#include <array>
#include <utility>

namespace zun::graphics {

namespace {

constexpr uint32_t COMPRESSED_FLAGS = render::HAL_FORMAT_DXT1 | render::HAL_FORMAT_DXT5 | render::HAL_FORMAT_ETC2;
constexpr uint32_t CUBE_FACES = 6;

const char* KindName(TextureKind kind)
{
    switch (kind) {
    case TEXTURE_KIND_2D:
        return "2D";
    case TEXTURE_KIND_CUBE:
        return "cube";
    case TEXTURE_KIND_SPRITE:
        return "sprite";
    }
    return "?";
}

const DataStatus* Refuse(const char* pContainer, TextureKind kind, int32_t textureId, const char* pReason)
{
    g_textureWarnings.Warn("%s texture %d (%s) refused: %s", pContainer, textureId, KindName(kind), pReason);
    return DataStatus::MISSING;
}

} // namespace

TextureManager::TextureManager(const MaterialSettingsTable& table, const Settings& settings)
    : m_table(table)
    , m_settings(settings)
    , m_dataCache(settings.m_textureDataBudget, 64, 256)
    , m_halCache(settings.m_halTextureBudget)
{
}

const MaterialSettings& TextureManager::GetMaterialSettings(int32_t materialId) const
{
    if (m_table.IsEmpty()) {
        return m_table.m_default;
    }
    const MaterialSettings& settings = m_table.Lookup(materialId);
    ZUN_ASSERT_MSG(settings.IsValid(), "TextureManager::GetMaterialSettings - Missing material with ID %u",
                   uint32_t(materialId));
    return settings;
}

uint64_t TextureManager::TextureDataKey(TextureKind kind, int32_t textureId, uint32_t formatFlags)
{
    return uint64_t(uint32_t(textureId)) | (uint64_t(1) << (32 + kind)) | (uint64_t(formatFlags) << 40);
}

uint64_t TextureManager::HALTextureKey(TextureKind kind, int32_t textureId, uint32_t formatFlags, bool isVolume)
{
    return uint64_t(uint32_t(textureId)) | (uint64_t(isVolume ? 1 : 0) << 32) | (uint64_t(1) << (33 + kind)) |
           (uint64_t(formatFlags) << 40);
}

const DataStatus* TextureManager::FetchFile(const Xr4Archive* pArchive, int32_t textureId,
                                            vmk::shared_ptr<CheckedPacket>& packet, std::span<const uint8_t>& bytes)
{
    if (pArchive == nullptr || m_settings.m_pProvider == nullptr) {
        return DataStatus::MISSING;
    }
    Xr4ResourceProvider& provider = *m_settings.m_pProvider;
    const DataStatus* status = provider.RequestFile(*pArchive, textureId, 0, Priority::LOW, true);
    if (status != DataStatus::READY) {
        return status;
    }
    status = provider.GetFile(packet, *pArchive, textureId, 0, Priority::HIGH, true, false, false);
    if (status != DataStatus::READY) {
        return status;
    }
    if (packet == nullptr) {
        return DataStatus::MISSING;
    }
    bytes = std::span<const uint8_t>(packet->GetData(), packet->GetSize());
    return DataStatus::READY;
}

const DataStatus* TextureManager::GetTextureDataDXT(TextureKind kind, int32_t textureId, TextureData& out)
{
    return ReadTexture(kind, textureId, render::HAL_FORMAT_DXT1, out);
}

const DataStatus* TextureManager::GetTextureDataETC(TextureKind kind, int32_t textureId, TextureData& out)
{
    return ReadTexture(kind, textureId, render::HAL_FORMAT_ETC2, out);
}

const DataStatus* TextureManager::GetTextureDataPNG(TextureKind kind, int32_t textureId, TextureData& out)
{
    return ReadTexture(kind, textureId, render::HAL_FORMAT_RGBA8, out);
}

const DataStatus* TextureManager::ReadTexture(TextureKind kind, int32_t textureId, uint32_t formatFlags,
                                              TextureData& out)
{
    vmk::shared_ptr<CheckedPacket> packet;
    std::span<const uint8_t> bytes;
    if ((formatFlags & COMPRESSED_FLAGS) == 0) {
        const Xr4Archive* pArchive =
            kind == TEXTURE_KIND_SPRITE ? m_settings.m_pSpriteArchive : m_settings.m_pUncompressedArchive;
        if (pArchive == nullptr) {
            g_textureWarnings.Warn("TextureManager.GetTextureDataPNG: Texture type %s cannot be processed directly",
                                   KindName(kind));
            return DataStatus::MISSING;
        }
        const DataStatus* status = FetchFile(pArchive, textureId, packet, bytes);
        if (status != DataStatus::READY) {
            return status;
        }
        const char* pReason = kind == TEXTURE_KIND_SPRITE ? TextureContainers::ReadRAWSprite(bytes, out)
                                                          : TextureContainers::ReadUncompressed(bytes, kind, out);
        return pReason != nullptr ? Refuse("uncompressed", kind, textureId, pReason) : DataStatus::READY;
    }
    const bool etc = (formatFlags & (render::HAL_FORMAT_DXT1 | render::HAL_FORMAT_DXT5)) == 0;
    ZUN_ASSERT_MSG(kind != TEXTURE_KIND_SPRITE, etc ? "TextureManager::GetTextureDataETC - cannot return compressed "
                                                      "texture data for Sprites"
                                                    : "TextureManager::GetTextureDataDXT - cannot return compressed "
                                                      "texture data for Sprites");
    const DataStatus* status = FetchFile(etc ? m_settings.m_pETCArchive : m_settings.m_pDXTArchive, textureId, packet,
                                         bytes);
    if (status != DataStatus::READY) {
        return status;
    }
    const char* pReason = etc ? TextureContainers::ReadETC(bytes, kind, out)
                              : TextureContainers::ReadDXT(bytes, kind, formatFlags, out);
    return pReason != nullptr ? Refuse(etc ? "ETC" : "DXT", kind, textureId, pReason) : DataStatus::READY;
}

vmk::shared_ptr<TextureData> TextureManager::GetTextureData(TextureKind kind, int32_t textureId, uint32_t formatFlags)
{
    const uint64_t key = TextureDataKey(kind, textureId, formatFlags);
    if (const vmk::shared_ptr<TextureData>* pHit = m_dataCache.Find(key)) {
        return *pHit;
    }
    auto data = vmk::make_shared<TextureData>();
    if (ReadTexture(kind, textureId, formatFlags, *data) != DataStatus::READY) {
        return {};
    }
    // A texture larger than the whole budget is handed out uncached.
    m_dataCache.Put(key, data, data->byteLength);
    return data;
}

vmk::shared_ptr<render::Texture> TextureManager::GetHALTexture(TextureKind kind, int32_t textureId,
                                                               uint32_t formatFlags, int32_t option, bool isVolume)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    const uint64_t key = HALTextureKey(kind, textureId, formatFlags, isVolume);
    if (const vmk::shared_ptr<render::Texture>* pHit = m_halCache.Find(key)) {
        return *pHit;
    }
    TextureData data;
    if (ReadTexture(kind, textureId, formatFlags, data) != DataStatus::READY) {
        return {};
    }
    vmk::shared_ptr<render::Texture> texture;
    if (isVolume) {
        uint32_t slices = 0;
        const char* pReason = TextureContainers::CheckVolume(data.width, data.height, slices);
        if (pReason == nullptr && (formatFlags & COMPRESSED_FLAGS) != 0) {
            pReason = "volume texels are not RGBA";
        }
        if (pReason != nullptr) {
            Refuse("volume", kind, textureId, pReason);
            return {};
        }
        // The slices' base level: the side-by-side layout has no chain.
        TextureContainers::ReorderVolumeSlices(data.rgbData.data(), slices);
        const uint64_t baseBytes = uint64_t(slices) * slices * slices * 4;
        texture = render::CreateHALTexture3D(slices, slices, slices, data.rgbData.data(), 1, baseBytes, true, false,
                                             formatFlags);
    } else {
        auto texture2D = vmk::make_shared<render::Texture2D>("TextureManager GetHALTexture 2D");
        if (render::CreateHALTexture2D(*texture2D, data.width, data.height, data.rgbData.data(), data.dataMipLevels,
                                       data.byteLength, data.dataMipLevels > 1, true, true, formatFlags, option)) {
            texture = std::move(texture2D);
        }
    }
    if (texture == nullptr) {
        g_textureWarnings.Warn("texture %d (%s): the device could not make it", textureId, KindName(kind));
        return {};
    }
    m_halCache.Put(key, texture, 1);
    return texture;
}

vmk::shared_ptr<render::TextureCube> TextureManager::GetCubeMap(int32_t materialId, uint32_t formatFlags,
                                                                int32_t option)
{
    (void)option;
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_table.IsEmpty()) {
        return {};
    }
    const MaterialSettings& settings = m_table.Lookup(materialId);
    if (!settings.IsValid()) {
        g_textureWarnings.Warn("TextureManager.getCubeMap: Missing material with ID %d", materialId);
        return {};
    }
    if (settings.IsKS7()) {
        g_textureWarnings.Warn("TextureManager.getCubeMap: Material with ID %d must be an KS5 material but is not",
                               materialId);
        return {};
    }
    if (!settings.m_hasCubeMap) {
        g_textureWarnings.Warn("TextureManager.getCubeMap: Material with ID %d does not have a cubemap defined",
                               materialId);
        return {};
    }
    TextureData data;
    if (ReadTexture(TEXTURE_KIND_CUBE, settings.m_texture0Id, formatFlags, data) != DataStatus::READY) {
        return {};
    }
    const uint64_t faceBytes = data.byteLength / CUBE_FACES;
    std::array<const void*, CUBE_FACES> faces{};
    for (uint32_t face = 0; face < CUBE_FACES; ++face) {
        faces[face] = data.rgbData.data() + face * faceBytes;
    }
    auto cube = render::CreateHALTextureCube(data.width, data.height, faces, data.dataMipLevels, faceBytes, true,
                                             formatFlags);
    if (cube == nullptr) {
        g_textureWarnings.Warn("cube texture %d of material %d: the device could not make it", settings.m_texture0Id,
                               materialId);
    }
    return cube;
}

uint32_t TextureManager::CubeMapFlagsForDevice(const RenderDeviceCaps& caps, int32_t textureSetting)
{
    uint32_t flags = render::HAL_FORMAT_RGBA8;
    if (HasCompressedTextureSupport(caps) && textureSetting != 2) {
        flags = caps.m_S3TCTextures ? render::HAL_FORMAT_DXT1 : render::HAL_FORMAT_ETC2;
    }
    if (caps.m_SRGBTextures) {
        flags |= render::HAL_FORMAT_SRGB;
    }
    return flags;
}

vmk::shared_ptr<render::TextureCube> TextureManager::GetCubeMapForDevice(int32_t materialId, int32_t option)
{
    ZUN_ASSERT(materialId > -1);
    return GetCubeMap(materialId,
                      CubeMapFlagsForDevice(RenderDevice::Instance().GetDeviceCaps(), m_settings.m_textureSetting),
                      option);
}

} // namespace zun::graphics
