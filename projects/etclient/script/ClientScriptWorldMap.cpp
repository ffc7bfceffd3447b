// The scripts' world-map answers: the client's world-map manager, or the
// neutral answers while it does not exist.
#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaMetadata.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScriptWorld.h"

namespace zun {

namespace {

tidemark::WorldMapManager* WorldMapOf(const Client& client)
{
    return client.GetWorldMapManager();
}

bool ElementAnswer(const vmk::shared_ptr<tidemark::MapElement>& pElement, int32_t& element, int32_t& packedMap)
{
    if (!pElement) {
        return false;
    }
    element = pElement->GetElementId();
    packedMap = pElement->GetMapCoord().ToPacked();
    return true;
}

} // namespace

void ClientScriptWorld::JumpToPosition(const game::Coord& coord, bool force)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->JumpToPosition(coord.level, coord.x, coord.z, force);
    }
}

bool ClientScriptWorld::GetAreaById(int32_t id, WorldMapAreaView& area) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    const tidemark::WorldmapAreaMetadata* pArea = pMap != nullptr ? pMap->GetAreaById(id) : nullptr;
    if (pArea == nullptr) {
        return false;
    }
    area.m_id = pArea->m_id;
    area.m_displayName = pArea->m_displayName;
    area.m_origin = pArea->m_origin;
    area.m_minSquareX = pArea->m_bounds.minX;
    area.m_minSquareZ = pArea->m_bounds.minZ;
    area.m_maxSquareX = pArea->m_bounds.maxX;
    area.m_maxSquareZ = pArea->m_bounds.maxZ;
    area.m_zoom = pArea->m_zoom;
    return true;
}

void ClientScriptWorld::SetCurrentAreaById(int32_t id)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetCurrentAreaById(id);
    }
}

int32_t ClientScriptWorld::GetCurrentAreaId() const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr ? pMap->GetCurrentAreaId() : -1;
}

float ClientScriptWorld::GetZoom() const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr ? pMap->GetTargetZoom() : 8.0f;
}

void ClientScriptWorld::SetZoom(float zoom)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetTargetZoom(zoom);
    }
}

bool ClientScriptWorld::IsLoaded() const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr && pMap->IsLoaded();
}

// The area's elements and labels are there once its renderer has loaded,
// on the map's first draw after the files arrived.
bool ClientScriptWorld::AreLabelsLoaded() const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr && pMap->GetRenderer() != nullptr && pMap->GetRenderer()->IsLoaded();
}

void ClientScriptWorld::SetTarget(int32_t x, int32_t z)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetTarget(x, z);
    }
}

void ClientScriptWorld::SetPosition(int32_t x, int32_t z)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetPosition(x, z);
    }
}

void ClientScriptWorld::SetTargetWorld(const game::Coord& coord)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetTargetWorld(coord.level, coord.x, coord.z);
    }
}

void ClientScriptWorld::SetPositionWorld(const game::Coord& coord)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetPositionWorld(coord.level, coord.x, coord.z);
    }
}

bool ClientScriptWorld::GetPosition(int32_t& x, int32_t& z) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    if (pMap == nullptr || pMap->GetCurrentArea() == nullptr) {
        return false;
    }
    x = pMap->GetPositionX();
    z = pMap->GetPositionZ();
    return true;
}

game::Coord ClientScriptWorld::GetCentreWorldCoord() const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr ? pMap->GetCentreWorldCoord() : game::Coord();
}

bool ClientScriptWorld::WorldToMap(const game::Coord& coord, int32_t& x, int32_t& z) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    const tidemark::WorldmapAreaMetadata* pArea = pMap != nullptr ? pMap->GetCurrentArea() : nullptr;
    if (pArea == nullptr) {
        return false;
    }
    const std::optional<tidemark::MapPosition> position = pArea->WorldToMap(coord.level, coord.x, coord.z);
    if (!position) {
        return false;
    }
    x = position->x;
    z = position->z;
    return true;
}

game::Coord ClientScriptWorld::MapToWorld(int32_t x, int32_t z) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    const tidemark::WorldmapAreaMetadata* pArea = pMap != nullptr ? pMap->GetCurrentArea() : nullptr;
    return pArea != nullptr ? pArea->MapToWorld(x, z) : game::Coord();
}

void ClientScriptWorld::SetAreaAndPosition(int32_t id, const game::Coord& preferred, const game::Coord& fallback,
                                           bool ignorePreferred)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetAreaAndPosition(pMap->GetAreaById(id), preferred, fallback, ignorePreferred);
    }
}

bool ClientScriptWorld::AreaContainsWorld(int32_t id, const game::Coord& coord) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    const tidemark::WorldmapAreaMetadata* pArea = pMap != nullptr ? pMap->GetAreaById(id) : nullptr;
    return pArea != nullptr && pArea->ContainsWorld(coord.level, coord.x, coord.z);
}

int32_t ClientScriptWorld::FindAreaContaining(const game::Coord& coord) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    const tidemark::WorldmapAreaMetadata* pArea =
        pMap != nullptr ? pMap->FindAreaContaining(coord.level, coord.x, coord.z) : nullptr;
    return pArea != nullptr ? pArea->m_id : -1;
}

void ClientScriptWorld::GetViewSize(int32_t& width, int32_t& height) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    width = pMap != nullptr ? pMap->GetVisibleWidth() : 0;
    height = pMap != nullptr ? pMap->GetVisibleHeight() : 0;
}

void ClientScriptWorld::SetFlashCount(int32_t count)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetFlashCount(count);
    }
}

void ClientScriptWorld::SetFlashPeriod(int32_t period)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetFlashPeriod(period);
    }
}

void ClientScriptWorld::SetFlashForever(bool forever)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetFlashForever(forever);
    }
}

void ClientScriptWorld::FlashElement(int32_t element)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->FlashElement(element);
    }
}

void ClientScriptWorld::FlashCategory(int32_t category)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->FlashCategory(category);
    }
}

void ClientScriptWorld::StopFlashing()
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->StopFlashing();
    }
}

void ClientScriptWorld::SetElementsShown(bool shown)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetElementsShown(shown);
    }
}

void ClientScriptWorld::SetElementShown(int32_t element, bool shown)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetElementShown(element, shown);
    }
}

void ClientScriptWorld::SetCategoryShown(int32_t category, bool shown)
{
    if (tidemark::WorldMapManager* pMap = WorldMapOf(m_client)) {
        pMap->SetCategoryShown(category, shown);
    }
}

bool ClientScriptWorld::AreElementsShown() const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap == nullptr || pMap->AreElementsShown() != 0;
}

bool ClientScriptWorld::IsElementShown(int32_t element) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap == nullptr || pMap->IsElementShown(element) != 0;
}

bool ClientScriptWorld::IsCategoryShown(int32_t category) const
{
    const tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap == nullptr || pMap->IsCategoryShown(category) != 0;
}

int32_t ClientScriptWorld::FindNearestElement(int32_t element, int32_t x, int32_t z)
{
    tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr ? pMap->FindNearestElement(element, x, z).ToPacked() : -1;
}

bool ClientScriptWorld::FirstElement(int32_t& element, int32_t& packedMap)
{
    tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr && ElementAnswer(pMap->FirstElement(), element, packedMap);
}

bool ClientScriptWorld::NextElement(int32_t& element, int32_t& packedMap)
{
    tidemark::WorldMapManager* pMap = WorldMapOf(m_client);
    return pMap != nullptr && ElementAnswer(pMap->NextElement(), element, packedMap);
}

} // namespace zun
