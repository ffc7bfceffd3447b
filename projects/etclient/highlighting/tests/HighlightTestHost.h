#pragma once
// A client stand-in for the highlight manager: a real World, NPC and player
// tables, ground-object piles, a zone table and a folder of its own.

#include "libs/tidemark/quorl3/dash3d/GroundDecor.h"
#include "libs/tidemark/quorl3/dash3d/tests/WorldTestSupport.h"
#include "libs/tidemark/quorl3/dash3d/Loc.h"
#include "libs/tidemark/quorl3/dash3d/Wall.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/highlighting/HighlightHost.h"
#include "projects/etclient/state/Coord.h"

#include <array>
#include <set>
#include <vector>

namespace zun::highlighttest {

class TestHighlightHost final : public HighlightHost {
public:
    static constexpr int32_t NPC_SLOTS = 32768;

    TestHighlightHost()
        : m_world(4, 104, 104, 25, nullptr, nullptr), m_piles(4 * 104 * 104), m_players(PLAYER_SLOTS), m_npcs(NPC_SLOTS)
    {
    }

    bool IsMapBuildRegionMode() const override { return m_regionMode; }
    game::Coord GetTemplateCoord(const game::Coord& coord) const override
    {
        if (!m_regionMode || coord.x < 6400) {
            return coord;
        }
        const int32_t zoneX = (coord.x - m_originX) >> 3;
        const int32_t zoneZ = (coord.z - m_originZ) >> 3;
        if (uint32_t(zoneX) >= 13U || uint32_t(zoneZ) >= 13U || uint32_t(coord.level) >= 4U) {
            return coord;
        }
        const HighlightZoneSource& zone = m_zones[size_t(coord.level)][size_t(zoneX)][size_t(zoneZ)];
        if (!zone.IsSet()) {
            return coord;
        }
        const int32_t turn = (-zone.m_rotation) & 3;
        const int32_t ox = coord.x & 7;
        const int32_t oz = coord.z & 7;
        return game::Coord{zone.m_sourceLevel, zone.m_sourceZoneX * 8 + RotateZoneTileX(ox, oz, turn),
                           zone.m_sourceZoneZ * 8 + RotateZoneTileZ(ox, oz, turn)};
    }
    HighlightZoneSource GetZoneSource(int32_t level, int32_t zoneX, int32_t zoneZ) const override
    {
        return m_zones[size_t(level)][size_t(zoneX)][size_t(zoneZ)];
    }
    int32_t GetNpcCount() const override { return int32_t(m_npcList.size()); }
    vmk::shared_ptr<NPC> GetNpcAt(int32_t position) const override
    {
        return m_npcs[size_t(m_npcList[size_t(position)])];
    }
    NPC* GetNpc(uint32_t index) const override { return index < m_npcs.size() ? m_npcs[index].get() : nullptr; }
    std::span<const vmk::shared_ptr<NPC>> GetNpcSlots() const override { return m_npcs; }
    Player* GetPlayer(uint32_t index) const override
    {
        return index < m_players.size() ? m_players[index].get() : nullptr;
    }
    GroundObjList& GetGroundObjList(int32_t level, int32_t x, int32_t z) override
    {
        return m_piles[size_t((level * 104 + x) * 104 + z)];
    }
    void UpdateGroundObjStack(int32_t x, int32_t z) override { m_stackUpdates.emplace_back(x, z); }
    tidemark::World* GetWorld() override { return &m_world; }
    int32_t GetRenderLevel(int32_t level, int32_t x, int32_t z) const override
    {
        return level > 0 && m_bridges.count({x, z}) != 0 ? level - 1 : level;
    }
    FilePath GetHighlightFolder() const override { return m_folder; }

    // ---- Setting the scene up ----
    vmk::shared_ptr<NPC> AddNpc(int32_t index, int32_t typeId, int32_t tag)
    {
        auto pNpc = vmk::make_shared<NPC>(index);
        pNpc->m_type = vmk::make_shared<tidemark::NpcType>(typeId);
        pNpc->m_spawnId = tag;
        m_npcs[size_t(index)] = pNpc;
        m_npcList.push_back(index);
        return pNpc;
    }
    void RemoveNpc(int32_t index)
    {
        m_npcs[size_t(index)] = nullptr;
        std::erase(m_npcList, index);
    }
    Player& AddPlayer(int32_t index, const char* name)
    {
        m_players[size_t(index)] = vmk::make_shared<Player>();
        m_players[size_t(index)]->m_displayName = name;
        return *m_players[size_t(index)];
    }
    vmk::shared_ptr<GroundObject> AddObject(int32_t level, int32_t x, int32_t z, int32_t id)
    {
        auto pObject = vmk::make_shared<GroundObject>(id, 1);
        GetGroundObjList(level, x, z).push_back(pObject);
        return pObject;
    }
    vmk::shared_ptr<tidemark::Wall> AddWall(int32_t level, int32_t x, int32_t z, int32_t locId)
    {
        m_world.AddWall(level, x, z, 0, worldtest::Model(), {}, 1, 0, tidemark::TypeCode::MakeLoc(x, z, level, false, locId, 0), 0);
        return m_world.GetWall(level, x, z);
    }
    vmk::shared_ptr<tidemark::Loc> AddScenery(int32_t level, int32_t x, int32_t z, int32_t locId)
    {
        m_world.AddLoc(level, x, z, 0, 1, 1, worldtest::Model(), 0, tidemark::TypeCode::MakeLoc(x, z, level, false, locId, 2), 0);
        return m_world.GetLoc(level, x, z);
    }
    void SetZone(int32_t level, int32_t zoneX, int32_t zoneZ, int32_t sourceZoneX, int32_t sourceZoneZ, int32_t rotation)
    {
        m_zones[size_t(level)][size_t(zoneX)][size_t(zoneZ)] = HighlightZoneSource{sourceZoneX, sourceZoneZ, 0, rotation};
    }
    // Squares exist once the map build has made them.
    void MakeSquares(int32_t level)
    {
        for (int32_t x = 0; x < 104; ++x) {
            for (int32_t z = 0; z < 104; ++z) {
                m_world.GetOrCreateSquare(level, x, z);
            }
        }
    }
    const tidemark::HighlightRecord* SquareRecord(int32_t level, int32_t x, int32_t z) const
    {
        return m_world.GetSquareHighlight(level, x, z);
    }

    tidemark::World m_world;
    std::vector<GroundObjList> m_piles;
    std::vector<vmk::shared_ptr<Player>> m_players;
    std::vector<vmk::shared_ptr<NPC>> m_npcs;
    std::vector<int32_t> m_npcList;
    std::array<std::array<std::array<HighlightZoneSource, 13>, 13>, 4> m_zones{};
    std::set<std::pair<int32_t, int32_t>> m_bridges;
    std::vector<std::pair<int32_t, int32_t>> m_stackUpdates;
    bool m_regionMode = false;
    int32_t m_originX = 0;
    int32_t m_originZ = 0;
    FilePath m_folder;
};

} // namespace zun::highlighttest
