#pragma once
// A texture atlas: the textures of many materials packed into one square
// GPU texture ("TextureAtlas"), and beside it the 128 x 128 RGBA8
// "MaterialSettings" texture holding one 3 x 4 texel settings record per
// material (TextureAtlasMaterialSettings). Draws bind both and give each
// vertex its material's settings slot value.
//
// Two kinds:
//  - managed atlases (m_id >= 0): made on the main thread for an owner
//    (the texture manager) that supplies the desc, material records and
//    texel data; they have GPU textures and an end-of-frame callback;
//  - per-thread test atlases (m_id -1, GetThreadTestAtlas): no owner, no
//    GPU objects, no GL at all; batch combining adds material lists to them
//    only to learn whether those would fit into one atlas.
//
// Every atlas holds the built-in textures -1..-4 (pinned, the top row of
// the grid) and materials -1..-4 (settings slots 0..3). Placement is first
// fit through the slot packer. A failed placement rolls a managed atlas
// back to where it was; a test atlas is emptied and its defaults rebuilt.
//
// The atlas textures are plain 2D textures updated in place: the deferred
// texture of the render backend is not reachable from outside it.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialEntry.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialSettings.h"
#include "libs/hal/render/DeviceOnEndFrame.h"
#include "libs/hal/render/TextureAtlasSlotPacker.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace zun {
class RenderTargets;
namespace render {
class Texture2D;
}
} // namespace zun

namespace zun::graphics {

class TextureAtlasOwner;
struct TextureData;

class TextureAtlas final : public DeviceOnEndFrame {
public:
    static constexpr int32_t DEFAULT_TEXTURE_CELLS = 4;
    static constexpr int32_t SETTINGS_SLOT_COUNT = TextureAtlasMaterialSettings::SLOT_COUNT;
    // Frame ends after an upload before its texture counts as ready.
    static constexpr int32_t RECENT_UPLOAD_FRAMES = 9;

    struct TextureSlot {
        int32_t m_column = 0;
        int32_t m_row = 0;
        int32_t m_size = 0;
        // -1: pinned.
        int32_t m_refCount = 0;
        bool m_new = false;
    };
    struct MaterialSlot {
        std::array<int32_t, 3> m_textureIds{-1, -1, -1};
        int32_t m_settingsSlot = 0;
        int32_t m_refCount = 0;
        bool m_new = false;
        uint8_t m_uploadMode = 0;
    };
    // A placement result for one texture position; {-1, -1, 0} without a
    // texture.
    struct PlacementSlot {
        int32_t m_column = -1;
        int32_t m_row = -1;
        int32_t m_size = 0;
        bool operator==(const PlacementSlot&) const = default;
    };
    using PlacementResult = std::array<PlacementSlot, 3>;
    using EntryList = vmk::vector<TextureAtlasMaterialEntry>;

    // Managed: main thread; builds the GPU textures inside the "TextureAtlas"
    // GPU-memory zone.
    TextureAtlas(TextureAtlasOwner& owner, int32_t atlasId, graphicutils::TextureAtlasUsage usage);
    // Test atlas: no owner, no GPU objects.
    TextureAtlas(const graphicutils::TextureAtlasDesc& desc, graphicutils::TextureAtlasUsage usage, bool compressed);
    ~TextureAtlas() override;

    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // The calling thread's test atlas for (usage, compressed flag), made on
    // first request with that request's desc.
    static TextureAtlas& GetThreadTestAtlas(const graphicutils::TextureAtlasDesc& desc,
                                            graphicutils::TextureAtlasUsage usage, bool compressed);

    // Placement. With `pTextureAtlasSlotsOut` (managed atlases) a failure rolls back;
    // without (test atlases) it empties the atlas and rebuilds the defaults.
    bool AddMaterials(vmk::vector<PlacementResult>* pTextureAtlasSlotsOut, const EntryList& entries);
    // AddMaterials, then writes the texels and settings of what is new.
    bool AddMaterialsAndUpload(const EntryList& entries);
    // A quick estimate whether the entries fit into an empty atlas.
    bool CanFit(const EntryList& entries) const;

    void AddRefMaterial(const TextureAtlasMaterialEntry& entry);
    void ReleaseMaterial(int32_t materialId);
    void ProcessReleases();
    void RefreshMaterials();
    bool RefreshMaterial(int32_t materialId);

    // The settings slot value of a material of this atlas (0 and false when
    // it has none).
    bool GetMaterialSlot(int32_t materialId, uint16_t& slotValueOut) const;
    // Interior columns and rows (plus `border`) and sizes in cells of the
    // material's three textures.
    void GetSlotPositions(int32_t materialId, int32_t border, std::array<int32_t, 3>& columns,
                          std::array<int32_t, 3>& rows, std::array<int32_t, 3>& sizes) const;
    bool AreMaterialsReady(const EntryList& entries) const;

    // Texel writes into the atlas texture (managed atlases).
    void WriteSlotData(render::Texture2D& texture, bool blockCompressed, uint8_t uploadMode, uint32_t x, uint32_t y,
                       uint32_t width, uint32_t height, const uint8_t* pData, uint64_t byteLength,
                       uint32_t dataMipLevels);
    // False (with a warning, nothing written) when the data does not match
    // the slot: not square, not the slot's side, or too few bytes.
    bool UploadTexture(const TextureData& textureData, int32_t column, int32_t row, int32_t slotCells,
                       uint8_t uploadMode);
    void OnEndFrame() override;

    int32_t GetId() const { return m_id; }
    uint32_t GetUsageFlags() const { return m_usageFlags; }
    const graphicutils::TextureAtlasDesc& GetDesc() const { return m_desc; }
    const graphicutils::TextureAtlasSlotPacker& GetSlotPacker() const { return m_slotPacker; }
    graphicutils::TextureAtlasUsage GetAtlasUsage() const { return m_slotPacker.GetAtlasUsage(); }
    const vmk::unordered_map<int32_t, TextureSlot>& GetTextureMap() const { return m_textureMap; }
    const vmk::unordered_map<int32_t, MaterialSlot>& GetMaterialMap() const { return m_materialMap; }
    const vmk::unordered_map<int32_t, uint8_t>& GetPendingUploads() const { return m_pendingUploads; }
    int32_t GetUsedSettingsSlots() const { return m_usedSettingsSlots; }
    bool IsDirty() const { return m_dirty; }
    render::Texture2D* GetAtlasTexture() const { return m_pAtlasTexture.get(); }
    render::Texture2D* GetSettingsTexture() const { return m_pSettingsTexture.get(); }
    // The upload pass's hand-off: the texture reached the atlas texture.
    void MarkUploaded(int32_t textureId);

    // The id the packer books a texture's cells under. The packer takes id
    // -1 for a free cell, so the built-in texture -1 is booked under an id
    // no texture has; every other id as it is.
    static int32_t PackerCellId(int32_t textureId)
    {
        return textureId == -1 ? std::numeric_limits<int32_t>::min() : textureId;
    }

    // The byte pattern of an initialisation kind (0..4) in a format class
    // (one usage flag bit); empty when there is none.
    static const vmk::vector<uint8_t>& GetInitPattern(uint32_t formatFlag, int32_t kind);

private:
    void ComputeUsageFlags();
    void Init();
    void RegisterDefaults();
    void CreateGPUResources();
    void CreateTextures();
    void FillDefaultSlots();
    void FillSlotWithInitData(int32_t kind, uint8_t uploadMode, uint32_t x, uint32_t y, uint32_t side);
    void UploadDefaultMaterialSettings();
    void UploadSettings(int32_t settingsSlot, const TextureAtlasMaterialSettings& settings, uint8_t uploadMode);
    void DeferSettingsUpload(int32_t settingsSlot, bool ks7);
    void WriteNewMaterial(int32_t materialId, MaterialSlot& material, const PlacementResult& result);
    void InsertMaterial(const TextureAtlasMaterialEntry& entry);
    void RemoveTexture(int32_t textureId);
    void RemoveMaterial(int32_t materialId);
    void RollBack();
    void Reset();
    // Checks the entry's sizes against the grid; warns and returns false.
    bool IsPlaceable(const TextureAtlasMaterialEntry& entry) const;
    int32_t SlotCells(int32_t size) const;
    int32_t CellSize() const { return m_slotPacker.GetCellSize(); }
    int32_t Border() const { return m_slotPacker.GetBorder(); }

    TextureAtlasOwner* m_pOwner = nullptr;
    int32_t m_id = -1;
    graphicutils::TextureAtlasDesc m_desc;
    graphicutils::TextureAtlasSlotPacker m_slotPacker;
    uint32_t m_usageFlags = 0;
    vmk::unordered_map<int32_t, TextureSlot> m_textureMap;
    vmk::unordered_map<int32_t, MaterialSlot> m_materialMap;
    // Texture id -> upload mode.
    vmk::unordered_map<int32_t, uint8_t> m_pendingUploads;
    vmk::map<int32_t, int32_t> m_recentUploads;
    bool m_dirty = false;
    std::unique_ptr<render::Texture2D> m_pAtlasTexture;
    std::unique_ptr<render::Texture2D> m_pSettingsTexture;
    vmk::shared_ptr<RenderTargets> m_pSettingsTargets;
    vmk::vector<int32_t> m_releasedMaterials;
    vmk::vector<int32_t> m_releasedTextures;
    vmk::unordered_map<int32_t, TextureAtlasMaterialSettings> m_pendingSettings;
    std::array<uint8_t, SETTINGS_SLOT_COUNT> m_settingsSlotsUsed{};
    int32_t m_usedSettingsSlots = 0;
    vmk::vector<int32_t> m_deferredSettingsSlots;
};

} // namespace zun::graphics
