#pragma once
// The client's answers to the highlight manager.

#include "projects/etclient/highlighting/HighlightHost.h"

namespace zun {

class Client;

class ClientHighlightHost final : public HighlightHost {
public:
    explicit ClientHighlightHost(Client& client) : m_client(client) {}

    bool IsMapBuildRegionMode() const override;
    game::Coord GetTemplateCoord(const game::Coord& coord) const override;
    HighlightZoneSource GetZoneSource(int32_t level, int32_t zoneX, int32_t zoneZ) const override;
    int32_t GetNpcCount() const override;
    vmk::shared_ptr<NPC> GetNpcAt(int32_t position) const override;
    NPC* GetNpc(uint32_t index) const override;
    std::span<const vmk::shared_ptr<NPC>> GetNpcSlots() const override;
    Player* GetPlayer(uint32_t index) const override;
    GroundObjList& GetGroundObjList(int32_t level, int32_t x, int32_t z) override;
    void UpdateGroundObjStack(int32_t x, int32_t z) override;
    tidemark::World* GetWorld() override;
    int32_t GetRenderLevel(int32_t level, int32_t x, int32_t z) const override;
    FilePath GetHighlightFolder() const override;

private:
    Client& m_client;
};

} // namespace zun
