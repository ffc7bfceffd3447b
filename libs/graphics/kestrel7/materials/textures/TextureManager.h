#pragma once
// The renderer's one way to material records and texture pixels:
// - GetMaterialSettings: a material's record by the table's lookup rule;
// - GetTextureData: a texture's decoded bytes, cached by (id, kind, format
//   flags) under a byte budget;
// - GetHALTexture: a 2D or volume GPU texture, cached by count;
// - GetCubeMap: a material's cube texture, not cached.
//
// Texture files come from four archives through the resource provider: the
// DXT archive (flags 0x01 or 0x02), the ETC archive (0x04), the uncompressed
// archive (no compressed bit) and the sprite archive (sprites). A null
// archive means there is none. The file of texture id T is group T, file 0.
//
// Texture files are outside data: a file that breaks its container
// (TextureContainers.h) is refused with one warning (g_textureWarnings) and
// answered as MISSING; nothing of it is cached, so a later call asks again.
// A file not loaded yet returns the empty value and caches nothing either.
//
// Threads: the owner's thread (the main thread) only; GPU textures are made
// on the main thread (asserted).

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/materials/textures/TextureData.h"
#include "libs/graphics/kestrel7/materials/textures/TextureKind.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun {
class DataStatus;
class Xr4ResourceProvider;
struct Xr4Archive;
} // namespace zun

namespace zun::render {
class Texture;
class TextureCube;
} // namespace zun::render

namespace zun::graphics {

class TextureManager {
public:
    // The project's values are in docs/engine-textures.md.
    struct Settings {
        Xr4ResourceProvider* m_pProvider = nullptr;
        const Xr4Archive* m_pDXTArchive = nullptr;
        const Xr4Archive* m_pETCArchive = nullptr;
        const Xr4Archive* m_pUncompressedArchive = nullptr;
        const Xr4Archive* m_pSpriteArchive = nullptr;
        // Bytes of decoded texture data kept (0: no bound).
        uint32_t m_textureDataBudget = 64u << 20;
        // GPU textures kept (0: no bound).
        uint32_t m_halTextureBudget = 256;
        // The atlases' texture setting: 2 keeps cube maps uncompressed on
        // every device (GetCubeMapForDevice).
        int32_t m_textureSetting = 0;
    };

    TextureManager(const MaterialSettingsTable& table, const Settings& settings);
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // The table's record for the id (its default record for -1 and for ids
    // the table lacks). With an empty table, the default record as it is
    // (normally invalid, which the caller checks).
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const;
    const MaterialSettingsTable& GetMaterialTable() const { return m_table; }

    // The decoded texture; empty while its file is not loaded, or when it is
    // missing or refused.
    vmk::shared_ptr<TextureData> GetTextureData(TextureKind kind, int32_t textureId, uint32_t formatFlags);

    // The three readers: READY with `out` filled, NOTLOADED, or MISSING
    // (the file is absent, or refused with a warning).
    const DataStatus* GetTextureDataDXT(TextureKind kind, int32_t textureId, TextureData& out);
    const DataStatus* GetTextureDataETC(TextureKind kind, int32_t textureId, TextureData& out);
    const DataStatus* GetTextureDataPNG(TextureKind kind, int32_t textureId, TextureData& out);

    // A 2D texture (render::Texture2D), or with `isVolume` a volume texture
    // (render::Texture3D) from an image of N slices of N x N side by side.
    // Empty while the file is not loaded, or when it is refused or the
    // device could not make the texture.
    vmk::shared_ptr<render::Texture> GetHALTexture(TextureKind kind, int32_t textureId, uint32_t formatFlags,
                                                   int32_t option, bool isVolume);

    // The cube texture of a KS5 material with the cube-map flag. Empty for
    // an empty table, a file not loaded, and (with a warning) for a KS7
    // material or one without a cube map.
    vmk::shared_ptr<render::TextureCube> GetCubeMap(int32_t materialId, uint32_t formatFlags, int32_t option);
    // GetCubeMap with the flags the device calls for (CubeMapFlagsForDevice).
    vmk::shared_ptr<render::TextureCube> GetCubeMapForDevice(int32_t materialId, int32_t option);
    // RGBA, or DXT1 / ETC2 on a device with compressed textures unless the
    // texture setting is 2; with the sRGB bit on a device with sRGB textures.
    uint32_t CubeMapFlagsForDevice() const;

    // Cache keys: texture data: id | bit (32 + kind) | flags << 40; GPU
    // textures: id | volume << 32 | bit (33 + kind) | flags << 40.
    static uint64_t TextureDataKey(TextureKind kind, int32_t textureId, uint32_t formatFlags);
    static uint64_t HALTextureKey(TextureKind kind, int32_t textureId, uint32_t formatFlags, bool isVolume);

    vmk::LRUHashCache<TextureData>& GetTextureDataCache() { return m_dataCache; }
    vmk::LRUHashCache<render::Texture>& GetHALTextureCache() { return m_halCache; }

private:
    // The reader the flags pick.
    const DataStatus* ReadTexture(TextureKind kind, int32_t textureId, uint32_t formatFlags, TextureData& out);
    // The provider's file: READY with `bytes` (its whole data), or its
    // status (MISSING for a null archive).
    const DataStatus* FetchFile(const Xr4Archive* pArchive, int32_t textureId,
                                vmk::shared_ptr<CheckedPacket>& packet, std::span<const uint8_t>& bytes);

    const MaterialSettingsTable& m_table;
    Settings m_settings;
    vmk::LRUHashCache<TextureData> m_dataCache;
    vmk::LRUHashCache<render::Texture> m_halCache;
};

} // namespace zun::graphics
