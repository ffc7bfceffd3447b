#pragma once
// Inputs of the terrain build for tests: floor types, tile data buffers and
// zone maps, and a worker run over them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainWorker.h"
#include "tests/support/content/MapSquareWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace zun::game::testing_terrain {

inline vmk::shared_ptr<FloorOverlayType> Overlay(int32_t id, uint32_t colour, int32_t texture = -1, int32_t value = 0,
                                                 uint8_t flag = 0)
{
    auto overlay = FloorOverlayType::Create(nullptr, id);
    overlay->m_colour = colour;
    overlay->m_textureId = texture;
    overlay->m_value = value;
    overlay->m_flag = flag;
    overlay->m_textureScale = 2.0f;
    return overlay;
}

inline vmk::shared_ptr<FloorUnderlayType> Underlay(int32_t id, int32_t texture = -1)
{
    auto underlay = FloorUnderlayType::Create(nullptr, id);
    underlay->m_textureId = texture;
    underlay->m_textureScale = 0.5f;
    return underlay;
}

inline vmk::shared_ptr<BuildTerrainMainResultData> Input(const std::vector<testcontent::TileLevelDesc>& levels)
{
    auto input = BuildTerrainMainResultData::Create();
    input->m_mapSquareData.push_back(
        std::make_shared<const std::vector<uint8_t>>(testcontent::WriteMapSquareTiles(levels)));
    return input;
}

inline std::shared_ptr<const ZoneCopyMap> ZoneMapOf(const testcontent::ZoneMapDesc& desc)
{
    auto map = std::make_shared<ZoneCopyMap>();
    map->m_hasBorderZones = desc.hasBorderZones;
    map->m_sourceSquares = desc.sourceSquares;
    for (const auto& table : desc.levels) {
        auto& out = map->m_levels.emplace_back();
        for (const auto& row : table) {
            auto& cells = out.emplace_back();
            for (const testcontent::ZoneCellDesc& cell : row)
                cells.push_back(ZoneCopyCell{cell.level, cell.zoneX, cell.zoneZ, cell.rotation, cell.square});
        }
    }
    return map;
}

inline vmk::shared_ptr<BuildTerrainWorker> WorkerFor(const vmk::shared_ptr<BuildTerrainMainResultData>& input)
{
    auto worker = BuildTerrainWorker::Create();
    worker->m_request = input;
    return worker;
}

inline const BuildTerrainWorkerResultData* ResultOf(const BuildTerrainWorker& worker)
{
    return static_cast<const BuildTerrainWorkerResultData*>(worker.m_result.get());
}

// Counts the terrain build's warnings while it lives.
class WarningCounter {
public:
    WarningCounter() { s_count = 0, s_last.clear(), m_previous = g_terrainBuildWarnings.SetSink(&Count); }
    ~WarningCounter() { g_terrainBuildWarnings.SetSink(m_previous); }
    int Get() const { return s_count; }
    const std::string& Last() const { return s_last; }

private:
    static void Count(const char* message)
    {
        ++s_count;
        s_last = message;
    }
    static inline int s_count = 0;
    static inline std::string s_last;
    WarningChannel::Sink m_previous;
};

} // namespace zun::game::testing_terrain
