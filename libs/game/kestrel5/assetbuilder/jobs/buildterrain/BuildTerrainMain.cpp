#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainMain.h"

#include "libs/bytepacking/Packet.h"
#include "libs/constants/Priority.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainWorker.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/xr4/Xr4ResourceProvider.h"

namespace zun::game {

namespace {

// The material record's tint as the worker reads it. A KS7 record is not
// tinted on terrain.
TerrainTintMaterial TintOf(const graphics::MaterialSettings& record)
{
    TerrainTintMaterial tint;
    tint.ks7 = record.IsKS7();
    tint.tintEnabled = !tint.ks7 && (record.m_colourAmount != 0 || record.m_brightness != 0);
    tint.tintAmount = record.m_colourAmount;
    tint.tintBrightness = record.m_brightness;
    tint.ks7Tint = record.m_ks7ColourAmount;
    tint.materialByte = record.m_blendMode;
    return tint;
}

} // namespace

BuildTerrainMain::BuildTerrainMain(int32_t priority, const Xr4Archive* pArchive,
                                   const graphics::MaterialSettingsTable* pMaterials,
                                   vmk::shared_ptr<BuildTerrainMainResultData> resultData,
                                   graphics::TextureAtlasManager* pAtlasManager)
    : AssetBuilderMain(KIND, priority)
    , m_pArchive(pArchive)
    , m_pMaterials(pMaterials)
    , m_pAtlasManager(pAtlasManager)
    , m_resultData(std::move(resultData))
{
}

BuildTerrainMain::~BuildTerrainMain()
{
    m_resultData = nullptr;
    for (int32_t level = 3; level >= 0; --level)
        m_levelAtlases[level] = nullptr;
    m_pendingSquareData.clear();
}

vmk::shared_ptr<BuildTerrainMain> BuildTerrainMain::Create(int32_t priority, const Xr4Archive* pArchive,
                                                           const graphics::MaterialSettingsTable* pMaterials,
                                                           vmk::shared_ptr<BuildTerrainMainResultData> resultData,
                                                           graphics::TextureAtlasManager* pAtlasManager)
{
    return MakeSharedPool<BuildTerrainMain, POOL_CAPACITY>::Create(priority, pArchive, pMaterials,
                                                                   std::move(resultData), pAtlasManager);
}

const DataStatus* BuildTerrainMain::FetchTileData(Xr4ResourceProvider& provider)
{
    if (m_tileDataFetched)
        return DataStatus::READY;
    BuildTerrainMainResultData& data = *m_resultData;
    auto fetch = [&](int32_t squareX, int32_t squareZ, std::shared_ptr<const std::vector<uint8_t>>& out) {
        vmk::shared_ptr<CheckedPacket> packet;
        const DataStatus* status = provider.GetFile(packet, *m_pArchive, squareX | (squareZ << 7), TILE_DATA_FILE,
                                                    Priority::FromId(2), false, false, false);
        if (status == DataStatus::READY && packet != nullptr) {
            const uint8_t* bytes = packet->GetData() + packet->GetPos();
            out = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + packet->GetRemaining());
        }
        return status;
    };

    if (data.m_zoneCopyMap == nullptr) {
        std::shared_ptr<const std::vector<uint8_t>> buffer;
        const DataStatus* status = fetch(data.m_squareX, data.m_squareZ, buffer);
        if (status != DataStatus::READY)
            return status;
        data.m_mapSquareData = {buffer};
        m_tileDataFetched = true;
        return DataStatus::READY;
    }

    const auto& sources = data.m_zoneCopyMap->m_sourceSquares;
    m_pendingSquareData.resize(sources.size());
    bool waiting = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        // A square already here is not asked for again.
        if (m_pendingSquareData[i] != nullptr)
            continue;
        const DataStatus* status = fetch(sources[i].first, sources[i].second, m_pendingSquareData[i]);
        if (status == DataStatus::MISSING)
            return DataStatus::MISSING;
        if (status != DataStatus::READY)
            waiting = true;
    }
    if (waiting)
        return DataStatus::NOTLOADED;
    data.m_mapSquareData.swap(m_pendingSquareData);
    m_pendingSquareData.clear();
    m_tileDataFetched = true;
    return DataStatus::READY;
}

const DataStatus* BuildTerrainMain::ScanTileData()
{
    if (m_squaresScanned)
        return DataStatus::READY;
    for (const auto& buffer : m_resultData->m_mapSquareData) {
        if (buffer == nullptr || buffer->empty())
            continue;
        if (!ScanMapSquareFloorIds(*buffer, m_overlayIds, m_underlayIds)) {
            g_terrainBuildWarnings.Warn("map square (%d, %d): tile data is truncated or names a level past 3: "
                                        "square refused",
                                        int(m_resultData->m_squareX), int(m_resultData->m_squareZ));
            m_refused = true;
            return DataStatus::MISSING;
        }
    }
    m_squaresScanned = true;
    return DataStatus::READY;
}

const DataStatus* BuildTerrainMain::FetchFloorTypes(ConfigProvider& config)
{
    BuildTerrainMainResultData& data = *m_resultData;
    const bool allLevels = data.m_zoneCopyMap != nullptr;
    auto addTexture = [&](int32_t level, int32_t texture) {
        if (texture == -1)
            return;
        if (allLevels) {
            for (auto& set : m_textureIds)
                set.insert(texture);
        } else {
            m_textureIds[level].insert(texture);
        }
    };
    auto fetchHalf = [&](auto& ids, auto& out, auto tag) -> bool {
        using T = typename decltype(tag)::type;
        size_t total = 0;
        for (const auto& set : ids)
            total += set.size();
        out.clear();
        out.reserve(total);
        std::set<int32_t> stored;
        bool complete = true;
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t id : ids[level]) {
                const vmk::shared_ptr<T>& record = config.Get<T>(uint32_t(id));
                if (record == nullptr) {
                    complete = false;
                    continue;
                }
                addTexture(level, record->m_textureId);
                if (stored.insert(id).second)
                    out.push_back(record);
            }
        }
        return complete;
    };
    if ((!m_overlaysFetched || !m_underlaysFetched) && config.GetLoadState() != ConfigProvider::LOAD_STATE_READY)
        return DataStatus::NOTLOADED;
    struct OverlayTag {
        using type = FloorOverlayType;
    };
    struct UnderlayTag {
        using type = FloorUnderlayType;
    };
    if (!m_overlaysFetched)
        m_overlaysFetched = fetchHalf(m_overlayIds, data.m_overlayTypes, OverlayTag{});
    if (!m_underlaysFetched)
        m_underlaysFetched = fetchHalf(m_underlayIds, data.m_underlayTypes, UnderlayTag{});
    return m_overlaysFetched && m_underlaysFetched ? DataStatus::READY : DataStatus::NOTLOADED;
}

const DataStatus* BuildTerrainMain::MapMaterials()
{
    if (m_materialsMapped)
        return DataStatus::READY;
    if (m_pMaterials == nullptr || m_pMaterials->IsEmpty())
        return DataStatus::NOTLOADED;
    BuildTerrainMainResultData& data = *m_resultData;
    data.m_textureMaterials.clear();
    for (int32_t level = 0; level < 4; ++level) {
        for (int32_t texture : m_textureIds[level]) {
            if (data.m_textureMaterials.count(texture) != 0)
                continue;
            const graphics::MaterialSettings& record = m_pMaterials->Lookup(texture);
            if (record.IsKS7()) {
                g_terrainBuildWarnings.Warn("texture %d uses a KS7 material, which terrain does not tint: "
                                            "drawn untinted",
                                            int(texture));
            }
            data.m_textureMaterials[texture] = TintOf(record);
        }
        // The level's atlas: every texture's material, largest first.
        m_levelAtlases[level] = nullptr;
        if (m_pAtlasManager != nullptr && !m_textureIds[level].empty()) {
            graphics::TextureAtlas::EntryList entries;
            entries.reserve(32);
            for (int32_t texture : m_textureIds[level])
                m_pAtlasManager->AppendMaterialEntry(entries, texture, 0);
            graphics::TextureAtlasManager::SortMaterialEntries(entries);
            m_levelAtlases[level] =
                m_pAtlasManager->GetAtlasReferenceForIds(graphicutils::TextureAtlasUsage::USAGE_COMPRESSED, entries);
        }
    }
    m_materialsMapped = true;
    return DataStatus::READY;
}

const DataStatus* BuildTerrainMain::BuildLevelMaps()
{
    if (m_levelMapsBuilt)
        return DataStatus::READY;
    BuildTerrainMainResultData& data = *m_resultData;
    for (int32_t level = 0; level < 4; ++level) {
        auto table = std::make_shared<graphics::TerrainMaterialTable>();
        const graphics::TextureAtlas* pAtlas =
            m_levelAtlases[level] != nullptr ? m_levelAtlases[level]->GetAtlas() : nullptr;
        for (int32_t texture : m_textureIds[level]) {
            if (data.m_textureMaterials.count(texture) == 0)
                continue;
            const graphics::MaterialSettings& record = m_pMaterials->Lookup(texture);
            if (!record.IsValid())
                continue;
            graphics::TerrainMaterialTableEntry entry;
            // The material's slot in the level atlas's settings grid; 0
            // without an atlas or when the atlas does not hold it.
            uint16_t slot = 0;
            if (pAtlas == nullptr || !pAtlas->GetMaterialSlot(record.m_materialId, slot))
                slot = 0;
            entry.settingsSlot = int16_t(slot);
            entry.flag1 = record.m_blendMode;
            entry.flag2 = 0;
            entry.extraValue = -1;
            (*table)[texture] = entry;
        }
        data.m_levelMaterialMaps[level] = table;
    }
    m_levelMapsBuilt = true;
    return DataStatus::READY;
}

const DataStatus* BuildTerrainMain::Process(void* pContext0, void* pContext1)
{
    if (m_resultData == nullptr || m_refused)
        return DataStatus::MISSING;
    auto* pProvider = static_cast<Xr4ResourceProvider*>(pContext0);
    auto* pConfig = static_cast<ConfigProvider*>(pContext1);
    if (pProvider == nullptr || pConfig == nullptr || m_pArchive == nullptr)
        return DataStatus::NOTLOADED;

    const DataStatus* status = FetchTileData(*pProvider);
    if (status != DataStatus::READY)
        return status;
    if ((status = ScanTileData()) != DataStatus::READY)
        return status;
    if ((status = FetchFloorTypes(*pConfig)) != DataStatus::READY)
        return status;
    if ((status = MapMaterials()) != DataStatus::READY)
        return status;
    if ((status = BuildLevelMaps()) != DataStatus::READY)
        return status;
    m_request = m_resultData;
    return DataStatus::READY;
}

vmk::shared_ptr<AssetBuilderWorker> BuildTerrainMain::CreateWorker()
{
    return BuildTerrainWorker::Create();
}

vmk::shared_ptr<AssetBuilderData> BuildTerrainMain::OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result)
{
    auto* pResult = static_cast<BuildTerrainWorkerResultData*>(result.get());
    if (pResult != nullptr) {
        for (int32_t level = 0; level < 4; ++level) {
            if (pResult->m_levels[level] != nullptr)
                pResult->m_levels[level]->m_textureAtlas = m_levelAtlases[level];
        }
    }
    return result;
}

vmk::shared_ptr<AssetBuilderData> BuildTerrainMain::GetResult()
{
    return m_resultData;
}

} // namespace zun::game
