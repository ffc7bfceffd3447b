#pragma once
// The client's world map: makes the world-map manager in the loading stage
// (once "details" is there) over archives 19, 18 and 20, with font 2 for
// its texts, the font table for labels and the map-scene sprites of the
// third graphics-defaults item; and answers the manager for the client.
// Logic thread only.

#include "libs/tidemark/sv2lib/worldmap/WorldMapHost.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/startup/WorldMapService.h"

namespace zun {

class ClientWorldMap final : public WorldMapService, public tidemark::WorldMapHost {
public:
    static constexpr int32_t MAP_DATA_ARCHIVE = 18;
    static constexpr int32_t WORLD_MAP_ARCHIVE = 19;
    static constexpr int32_t GROUND_IMAGE_ARCHIVE = 20;
    static constexpr int32_t SPRITE_ARCHIVE = 8;
    static constexpr int32_t MAP_SCENE_DEFAULTS_ITEM = 2;
    static constexpr int32_t TEXT_FONT = 2;
    static constexpr int32_t TAP_MESSAGE = 70;

    ClientWorldMap();
    ~ClientWorldMap() override;

    bool Exists() const override { return m_pManager != nullptr; }
    void Create(Client& client) override;
    tidemark::WorldMapManager* GetManager() const override { return m_pManager.get(); }

    int64_t GetCurrentTimeMs() override;
    int32_t GetPrivilegeLevel() const override;
    bool IsKeyHeld(int32_t keyCode) const override;
    bool IsMembersWorld() const override;
    void GetPressOrigin(int32_t& x, int32_t& y) const override;
    void RunElementHook(int32_t event, int32_t elementId, const game::Coord& world, const game::Coord& map,
                        std::span<const int32_t> ints) override;
    bool AddMinimenuEntry(std::string_view option, std::string_view target, int32_t first, int32_t second,
                          int32_t action, int32_t identifier) override;
    void SendMapTap(int32_t packedCoord) override;
    void SendFocusPosition(int32_t x, int32_t z, int32_t level) override;

    // Where the current touch began (the input step sets it on a press).
    void SetPressOrigin(int32_t x, int32_t y)
    {
        m_pressOriginX = x;
        m_pressOriginY = y;
    }

private:
    Client* m_pClient = nullptr;
    int32_t m_pressOriginX = 0;
    int32_t m_pressOriginY = 0;
    vmk::unique_ptr<tidemark::WorldMapManager> m_pManager;
};

} // namespace zun
