#pragma once
// The main-thread half of the terrain build job. Its Process gathers, step
// by step and asking again while something is still loading, what the
// worker needs for one map square:
//   1. the square's tile data (file 5 of group x | z << 7 of the map-square
//      archive), or the source squares' of a zone-copy square;
//   2. the floor-type ids the data uses, per level (a scan of the bytes);
//   3. those floor overlay and underlay records from the config provider;
//   4. the material records of their textures, copied into the request,
//      and one texture atlas per level from the atlas manager;
//   5. per level, the terrain patch's material table (each material's
//      settings slot in the level's atlas).
// It then publishes its result data as the worker's request; OnWorkerResult
// hands each level's atlas to the worker's level result.
//
// Process's contexts are the engine's resource provider (Xr4ResourceProvider)
// and config provider (ConfigProvider). Tile data that breaks its format is
// refused (MISSING, with a warning); a KS7 material among a level's textures
// stays untinted, with a warning.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainData.h"

#include <cstdint>
#include <set>
#include <vector>

namespace zun {
struct Xr4Archive;
class Xr4ResourceProvider;
}
namespace zun::graphics {
struct MaterialSettingsTable;
class TextureAtlasManager;
}

namespace zun::game {

class ConfigProvider;

class BuildTerrainMain final : public AssetBuilderMain {
public:
    static constexpr int POOL_CAPACITY = 32;
    static constexpr int32_t KIND = 3;
    // The file of a map square's tile data within its group.
    static constexpr int32_t TILE_DATA_FILE = 5;

    // `pArchive` is the map-square archive, `pMaterials` the material
    // settings table (the texture manager's) and `pAtlasManager` the
    // texture manager's atlas manager; all outlive the job. Without an
    // atlas manager no level gets an atlas and every material takes
    // settings slot 0.
    BuildTerrainMain(int32_t priority, const Xr4Archive* pArchive, const graphics::MaterialSettingsTable* pMaterials,
                     vmk::shared_ptr<BuildTerrainMainResultData> resultData,
                     graphics::TextureAtlasManager* pAtlasManager = nullptr);
    ~BuildTerrainMain() override;

    static vmk::shared_ptr<BuildTerrainMain> Create(int32_t priority, const Xr4Archive* pArchive,
                                                    const graphics::MaterialSettingsTable* pMaterials,
                                                    vmk::shared_ptr<BuildTerrainMainResultData> resultData,
                                                    graphics::TextureAtlasManager* pAtlasManager = nullptr);

    // pContext0: the resource provider; pContext1: the config provider.
    const DataStatus* Process(void* pContext0, void* pContext1) override;
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override;
    vmk::shared_ptr<AssetBuilderData> OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result) override;
    vmk::shared_ptr<AssetBuilderData> GetResult() override;

    // The level atlases handed to the worker's level results: empty for a
    // level without textures, without an atlas manager, or when no atlas
    // takes the level's materials.
    vmk::shared_ptr<graphics::TextureAtlasReference> m_levelAtlases[4];

    const std::set<int32_t>& GetOverlayIds(int32_t level) const { return m_overlayIds[level]; }
    const std::set<int32_t>& GetUnderlayIds(int32_t level) const { return m_underlayIds[level]; }
    const std::set<int32_t>& GetTextureIds(int32_t level) const { return m_textureIds[level]; }

private:
    const DataStatus* FetchTileData(Xr4ResourceProvider& provider);
    const DataStatus* ScanTileData();
    const DataStatus* FetchFloorTypes(ConfigProvider& config);
    const DataStatus* MapMaterials();
    const DataStatus* BuildLevelMaps();

    const Xr4Archive* m_pArchive;
    const graphics::MaterialSettingsTable* m_pMaterials;
    graphics::TextureAtlasManager* m_pAtlasManager;
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> m_pendingSquareData;
    bool m_tileDataFetched = false;
    bool m_squaresScanned = false;
    bool m_refused = false;
    std::set<int32_t> m_overlayIds[4];
    std::set<int32_t> m_underlayIds[4];
    bool m_overlaysFetched = false;
    bool m_underlaysFetched = false;
    std::set<int32_t> m_textureIds[4];
    bool m_materialsMapped = false;
    bool m_levelMapsBuilt = false;
    vmk::shared_ptr<BuildTerrainMainResultData> m_resultData;
};

} // namespace zun::game
