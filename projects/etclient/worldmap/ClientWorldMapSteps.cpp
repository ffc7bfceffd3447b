// The client's calls into its world map: the tick's follow-and-load step,
// the drawing of the map components, their pointer input, the minimenu's
// element options and the frame's trim of the square images.
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/worldmap/ClientWorldMap.h"

namespace zun {

namespace {

constexpr int32_t CONTENT_WORLD_MAP_OVERVIEW = 1401;

} // namespace

tidemark::WorldMapManager* Client::GetWorldMapManager() const
{
    return m_services.m_pWorldMap != nullptr ? m_services.m_pWorldMap->GetManager() : nullptr;
}

void Client::UpdateWorldMap()
{
    tidemark::WorldMapManager* pMap = GetWorldMapManager();
    if (pMap == nullptr) {
        return;
    }
    if (const vmk::shared_ptr<Player>& pPlayer = GetLocalPlayer()) {
        pMap->JumpToPosition(GetCurrentLevel(), GetMapBaseX() + (pPlayer->m_fineX >> 7),
                             GetMapBaseZ() + (pPlayer->m_fineZ >> 7), false);
    }
    pMap->UpdateLoading();
}

void Client::DrawWorldMapComponent(int32_t contentType, int32_t x, int32_t y, int32_t width, int32_t height,
                                   tidemark::Pix2D& pix)
{
    tidemark::WorldMapManager* pMap = GetWorldMapManager();
    if (pMap == nullptr) {
        // No map yet: the component is black, as a map that has not loaded.
        if (contentType == CONTENT_WORLD_MAP) {
            pix.FillRect(x, y, width, height, 0);
        }
        return;
    }
    if (contentType == CONTENT_WORLD_MAP) {
        pMap->Draw(x, y, width, height, m_cycle, pix);
    } else if (contentType == CONTENT_WORLD_MAP_OVERVIEW) {
        pMap->DrawOverview(x, y, width, height, pix);
    }
}

void Client::UpdateWorldMapInput(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                                 int32_t pointerY, bool inside, bool pressing, bool held)
{
    tidemark::WorldMapManager* pMap = GetWorldMapManager();
    if (pMap == nullptr) {
        return;
    }
    const bool press = inside && pressing;
    if (press) {
        if (auto* pWorldMap = dynamic_cast<ClientWorldMap*>(m_services.m_pWorldMap.get())) {
            pWorldMap->SetPressOrigin(pointerX, pointerY);
        }
        pMap->AddMinimenuEntries(x, y, width, height, pointerX, pointerY);
    }
    pMap->Update(pointerX, pointerY, inside, x, y, width, height);
    pMap->HandleInput(pointerX, pointerY, inside && held, press);
}

void Client::DoWorldMapElementOption(int32_t action, int32_t identifier, int32_t first, int32_t second)
{
    if (tidemark::WorldMapManager* pMap = GetWorldMapManager()) {
        pMap->DoElementOption(action, identifier, first, second);
    }
}

} // namespace zun
