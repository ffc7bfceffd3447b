#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapLabel.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapHost.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaMetadata.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zun::tidemark {

namespace {

constexpr int32_t TAP_DISTANCE = 25;
constexpr int64_t TAP_INTERVAL_MS = 500;
constexpr int32_t LOC_REFRESH_CYCLES = 101;
constexpr int32_t FOCUS_KEY_1 = 81;
constexpr int32_t FOCUS_KEY_2 = 82;

int32_t CeilDiv(int32_t size, float zoom)
{
    return int32_t(std::ceil(float(size) / zoom));
}

} // namespace

WorldMapManager::WorldMapManager(Xr4& worldMap, Xr4& mapData, Xr4& groundImages, vmk::shared_ptr<PixFont> pTextFont,
                                 const vmk::map<int32_t, vmk::shared_ptr<PixFont>>& fonts,
                                 vmk::shared_ptr<const SceneSprites> pScenes, WorldMapHost& host)
    : m_worldMap(worldMap)
    , m_mapData(mapData)
    , m_groundImages(groundImages)
    , m_host(host)
    , m_pTextFont(std::move(pTextFont))
    , m_pScenes(std::move(pScenes))
    , m_loadProgress(&worldMap)
{
    MapFontTable labelFonts;
    for (int32_t size = 0; size < 3; ++size) {
        const auto found = fonts.find(3 + size);
        labelFonts[MapLabelSize::ForTextSize(size).fontKey] = found == fonts.end() ? nullptr : found->second;
    }
    m_pLabelFonts = vmk::make_shared<const MapFontTable>(std::move(labelFonts));

    const int32_t details = worldMap.GetGroupId("details");
    vmk::vector<int32_t> fileIds;
    if (details >= 0) {
        worldMap.GetFileIds(fileIds, details);
    }
    for (const int32_t fileId : fileIds) {
        vmk::shared_ptr<zun::CheckedPacket> pFile;
        if (worldMap.GetFile(pFile, details, fileId) != DataStatus::READY || !pFile) {
            continue;
        }
        vmk::shared_ptr<WorldmapAreaMetadata> pArea = vmk::make_shared<WorldmapAreaMetadata>();
        zun::ErrorInfo error(true);
        pArea->Unpack(*pFile, fileId, error);
        if (error.HasError()) {
            WorldMapWarn("world-map area %d does not read (%s); left out", fileId, error.GetMessage().c_str());
            continue;
        }
        // An area of the same name replaces the earlier one in its place.
        const auto same = std::find_if(m_areas.begin(), m_areas.end(),
                                       [&](const auto& pOther) { return pOther->m_name == pArea->m_name; });
        if (same != m_areas.end()) {
            if (m_pDefaultArea == *same) {
                m_pDefaultArea = nullptr;
            }
            *same = pArea;
        } else {
            m_areas.push_back(pArea);
        }
        if (pArea->m_isDefault) {
            m_pDefaultArea = pArea;
        }
    }
    // Content without a default area still gets a map: the lowest area id.
    if (!m_pDefaultArea && !m_areas.empty()) {
        m_pDefaultArea = *std::min_element(m_areas.begin(), m_areas.end(),
                                           [](const auto& a, const auto& b) { return a->m_id < b->m_id; });
        WorldMapWarn("world map has no default area; area %d is shown first", m_pDefaultArea->m_id);
    }
    if (m_pDefaultArea && m_pCurrentArea != m_pDefaultArea) {
        SetCurrentArea(m_pDefaultArea);
        CentreOn(-1, -1, -1);
    }
    m_pFollowedArea = nullptr;
}

WorldMapManager::~WorldMapManager() = default;

void WorldMapManager::SetTextures(TextureSet* pTextures)
{
    m_pTextures = pTextures;
    if (m_pRenderer) {
        m_pRenderer->SetTextures(pTextures);
    }
}

void WorldMapManager::SetCurrentArea(const vmk::shared_ptr<WorldmapAreaMetadata>& pArea)
{
    m_pCurrentArea = pArea;
    m_pRenderer = vmk::make_unique<RenderedMapArea>(m_pLabelFonts, m_pScenes, &m_mapData, &m_groundImages);
    m_pRenderer->SetTextures(m_pTextures);
    m_hovered.clear();
    m_loadProgress.SetName(pArea->m_name);
}

vmk::shared_ptr<WorldmapAreaMetadata> WorldMapManager::FindShared(const WorldmapAreaMetadata* pArea) const
{
    for (const auto& pOther : m_areas) {
        if (pOther.get() == pArea) {
            return pOther;
        }
    }
    return nullptr;
}

float WorldMapManager::ZoomForPercent(int32_t percent)
{
    switch (percent) {
    case 25: return 1.0f;
    case 37: return 1.5f;
    case 50: return 2.0f;
    case 75: return 3.0f;
    case 100: return 4.0f;
    default: return 8.0f;
    }
}

int32_t WorldMapManager::PercentForZoom(float zoom)
{
    if (zoom == 1.0f) {
        return 25;
    }
    if (zoom == 1.5f) {
        return 37;
    }
    if (zoom == 2.0f) {
        return 50;
    }
    if (zoom == 3.0f) {
        return 75;
    }
    if (zoom == 4.0f) {
        return 100;
    }
    return 200;
}

void WorldMapManager::CentreOn(int32_t level, int32_t x, int32_t z)
{
    if (!m_pCurrentArea) {
        return;
    }
    const WorldmapAreaMetadata& area = *m_pCurrentArea;
    std::optional<MapPosition> position = area.WorldToMap(level, x, z);
    if (!position) {
        position = area.WorldToMap(area.m_origin.level, area.m_origin.x, area.m_origin.z);
    }
    // An origin outside its own area: the middle of the bounds.
    const MapPosition centre = position ? *position
                                        : MapPosition{(area.m_bounds.minX + area.m_bounds.maxX + 1) * 32,
                                                      (area.m_bounds.minZ + area.m_bounds.maxZ + 1) * 32};
    m_centreX = centre.x - area.m_bounds.minX * 64;
    m_centreZ = centre.z - area.m_bounds.minZ * 64;
    m_dragStartX = m_dragStartZ = -1;
    m_targetX = m_targetZ = -1;
    m_zoom = m_targetZoom = ZoomForPercent(area.m_zoom);
    m_iteration.clear();
    m_iterationCursor = 0;
    if (m_pRenderer) {
        m_pRenderer->ClearElementIndex();
    }
}

int32_t WorldMapManager::UpdateLoading()
{
    return m_loadProgress.Advance();
}

void WorldMapManager::JumpToPosition(int32_t level, int32_t x, int32_t z, bool force)
{
    vmk::shared_ptr<WorldmapAreaMetadata> pArea = FindShared(FindAreaContaining(level, x, z));
    if (!pArea) {
        if (!force) {
            return;
        }
        pArea = m_pDefaultArea;
        if (!pArea) {
            return;
        }
    } else if (pArea == m_pFollowedArea && !force) {
        return;
    }
    m_pFollowedArea = pArea;
    if (pArea != m_pCurrentArea) {
        SetCurrentArea(pArea);
        CentreOn(-1, -1, -1);
    }
    CentreOn(level, x, z);
}

void WorldMapManager::TrimImageCache()
{
    MapSquareImageCache::Instance().Trim();
}

void WorldMapManager::RunHook(int32_t event, const MapElement& element, int32_t pointerX, int32_t pointerY)
{
    const int32_t ints[2] = {pointerX, pointerY};
    m_host.RunElementHook(event, element.GetElementId(), element.GetWorldCoord(), element.GetMapCoord(), ints);
}

void WorldMapManager::Update(int32_t pointerX, int32_t pointerY, bool inside, int32_t x, int32_t y, int32_t width,
                             int32_t height)
{
    if (!m_loadProgress.IsLoaded()) {
        return;
    }
    if (m_zoom < m_targetZoom) {
        m_zoom = std::min(m_zoom * 1.0333333f, m_targetZoom);
    } else if (m_zoom > m_targetZoom) {
        m_zoom = std::max(m_targetZoom, m_zoom * 0.96666664f);
    }
    if (m_targetX != -1 && m_targetZ != -1) {
        const int32_t dx = m_targetX - m_centreX;
        const int32_t dz = m_targetZ - m_centreZ;
        if (dx != 0) {
            m_centreX += dx / std::min(std::abs(dx), m_panDivisor);
        }
        if (dz != 0) {
            m_centreZ += dz / std::min(std::abs(dz), m_panDivisor);
        }
        m_dragStartX = m_dragStartZ = -1;
        if (m_centreX == m_targetX && m_centreZ == m_targetZ) {
            m_targetX = m_targetZ = -1;
        }
    }
    if (!inside) {
        return;
    }
    RenderedMapArea::ElementList hits;
    if (m_targetX == -1 && m_dragStartX == -1 && m_pRenderer) {
        const int32_t halfWidth = CeilDiv(width, m_zoom) / 2;
        const int32_t halfHeight = CeilDiv(height, m_zoom) / 2;
        hits = m_pRenderer->ElementsAt(m_centreX - halfWidth - 1, m_centreZ - halfHeight - 1,
                                       m_centreX + halfWidth + 1, m_centreZ + halfHeight + 1, x, y, width, height,
                                       pointerX, pointerY);
    }
    vmk::map<int32_t, vmk::shared_ptr<MapElement>> hovered;
    for (const vmk::shared_ptr<MapElement>& pHit : hits) {
        hovered[pHit->GetElementId()] = pHit;
    }
    // The previous map is kept aside: a hook may reach the manager.
    const vmk::map<int32_t, vmk::shared_ptr<MapElement>> previous = std::move(m_hovered);
    m_hovered = hovered;
    for (const vmk::shared_ptr<MapElement>& pHit : hits) {
        const int32_t event =
            previous.count(pHit->GetElementId()) != 0 ? WorldMapHost::EVENT_STILL : WorldMapHost::EVENT_ENTER;
        RunHook(event, *pHit, pointerX, pointerY);
    }
    for (const auto& [id, pElement] : previous) {
        if (hovered.count(id) == 0) {
            RunHook(WorldMapHost::EVENT_LEAVE, *pElement, pointerX, pointerY);
        }
    }
}

void WorldMapManager::HandleInput(int32_t pointerX, int32_t pointerY, bool held, bool pressed)
{
    const int64_t now = m_host.GetCurrentTimeMs();
    m_tapSent = false;
    UpdateHover(pointerX, pointerY, pressed, now);
    if ((held || pressed) && m_targetX == -1) {
        if (pressed) {
            m_dragStartX = m_centreX;
            m_dragStartZ = m_centreZ;
        }
        if (m_dragStartX != -1) {
            int32_t originX = 0;
            int32_t originY = 0;
            m_host.GetPressOrigin(originX, originY);
            m_centreX = m_dragStartX - int32_t(float(pointerX - originX) / m_targetZoom);
            m_centreZ = m_dragStartZ + int32_t(float(pointerY - originY) / m_targetZoom);
        }
    } else {
        m_dragStartX = m_dragStartZ = -1;
    }
    if (pressed) {
        m_pressTime = m_tapSent ? 0 : now;
        m_pressX = pointerX;
        m_pressY = pointerY;
    }
}

void WorldMapManager::UpdateHover(int32_t pointerX, int32_t pointerY, bool pressed, int64_t now)
{
    if (!m_pCurrentArea) {
        m_hoveredCoord = game::Coord();
        return;
    }
    const WorldmapAreaMetadata& area = *m_pCurrentArea;
    const int32_t mapX = int32_t((float(pointerX - m_componentX) - float(m_visibleWidth) * m_zoom * 0.5f) / m_zoom +
                                 float(m_centreX)) +
                         area.m_bounds.minX * 64;
    const int32_t mapZ = int32_t(float(m_centreZ) +
                                 (m_zoom * 0.5f * float(m_visibleHeight) - float(pointerY - m_componentY)) / m_zoom) +
                         area.m_bounds.minZ * 64;
    m_hoveredCoord = area.MapToWorld(mapX, mapZ);
    if (m_hoveredCoord.level == -1 || !pressed) {
        return;
    }
    if (m_host.GetPrivilegeLevel() >= 2 && m_host.IsKeyHeld(FOCUS_KEY_1) && m_host.IsKeyHeld(FOCUS_KEY_2)) {
        m_host.SendFocusPosition(m_hoveredCoord.x, m_hoveredCoord.z, m_hoveredCoord.level);
        return;
    }
    if (m_doubleTapRequired && (std::abs(pointerX - m_pressX) > TAP_DISTANCE ||
                                std::abs(pointerY - m_pressY) > TAP_DISTANCE || now - m_pressTime > TAP_INTERVAL_MS)) {
        return;
    }
    m_host.SendMapTap(m_hoveredCoord.ToPacked());
    m_tapSent = true;
}

void WorldMapManager::EnsureRendererLoaded()
{
    if (m_pRenderer && !m_pRenderer->IsLoaded() && m_pCurrentArea) {
        m_pRenderer->Load(m_worldMap, m_pCurrentArea->m_name, m_host.IsMembersWorld());
    }
}

void WorldMapManager::Draw(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cycle, Pix2D& pix)
{
    pix.SaveClip();
    pix.SetClip(x, y, x + width, y + height);
    pix.FillRect(x, y, width, height, 0);
    if (m_loadProgress.GetPercent() <= 99) {
        const int32_t cx = x + width / 2;
        const int32_t cy = y + height / 2;
        pix.DrawRect(cx - 152, cy - 38, 304, 34, 0xffff0000);
        pix.FillRect(cx - 150, cy - 36, m_loadProgress.GetPercent() * 3, 30, 0xffff0000);
        if (m_pTextFont) {
            m_pTextFont->DrawStringCentre("Loading...", cx, cy - 18, 0xffffffff, -1, pix);
        }
        pix.RestoreClip();
        return;
    }
    EnsureRendererLoaded();
    if (!m_pRenderer || !m_pRenderer->IsLoaded()) {
        pix.RestoreClip();
        return;
    }
    if (!m_flash.empty()) {
        ++m_periodFrame;
        if (m_flashPeriod > 0 && m_periodFrame % m_flashPeriod == 0) {
            m_periodFrame = 0;
            ++m_periodsDone;
        }
        if (m_periodsDone >= m_flashPeriods && !m_flashForever) {
            m_flash.clear();
        }
    }
    const int32_t halfWidth = CeilDiv(width, m_zoom) / 2;
    const int32_t halfHeight = CeilDiv(height, m_zoom) / 2;
    const int32_t left = m_centreX - halfWidth;
    const int32_t bottom = m_centreZ - halfHeight;
    const int32_t right = m_centreX + halfWidth;
    const int32_t top = m_centreZ + halfHeight;
    m_pRenderer->Draw(left, bottom, right, top, x, y, x + width, y + height, pix);
    if (!m_elementsHidden) {
        const bool refresh = cycle - m_lastLocRefresh >= LOC_REFRESH_CYCLES;
        if (refresh) {
            m_lastLocRefresh = cycle;
        }
        m_pRenderer->DrawElements(left, bottom, right, top, x, y, x + width, y + height, m_effectiveHidden, m_flash,
                                  m_periodFrame, m_flashPeriod, refresh, pix);
    }
    if (m_host.GetPrivilegeLevel() >= 2 && m_showCoordinate && m_hoveredCoord.level != -1 && m_pTextFont) {
        const vmk::string text = "Coord: " + m_hoveredCoord.ToString();
        m_pTextFont->DrawString(text, pix.GetClipLeft() + 10, pix.GetClipTop() + 20, 0xffff00, -1, pix);
    }
    m_visibleWidth = CeilDiv(width, m_zoom);
    m_visibleHeight = CeilDiv(height, m_zoom);
    m_componentX = x;
    m_componentY = y;
    pix.RestoreClip();
}

void WorldMapManager::DrawOverview(int32_t x, int32_t y, int32_t width, int32_t height, Pix2D& pix)
{
    if (!m_loadProgress.IsLoaded()) {
        return;
    }
    EnsureRendererLoaded();
    if (!m_pRenderer || !m_pRenderer->IsLoaded()) {
        return;
    }
    m_pRenderer->DrawOverview(x, y, width, height, m_flash, m_periodFrame, m_flashPeriod, pix);
}

void WorldMapManager::AddMinimenuEntries(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                                         int32_t pointerY)
{
    if (!m_loadProgress.IsLoaded() || !m_pRenderer) {
        return;
    }
    const int32_t halfWidth = CeilDiv(width, m_zoom) / 2;
    const int32_t halfHeight = CeilDiv(height, m_zoom) / 2;
    const RenderedMapArea::ElementList hits =
        m_pRenderer->ElementsAt(m_centreX - halfWidth - 1, m_centreZ - halfHeight - 1, m_centreX + halfWidth + 1,
                                m_centreZ + halfHeight + 1, x, y, width, height, pointerX, pointerY);
    for (const vmk::shared_ptr<MapElement>& pHit : hits) {
        const MapElementType* pType = MapElementType::Get(pHit->GetElementId());
        if (pType == nullptr) {
            continue;
        }
        bool any = false;
        for (int32_t option = MapElementType::OPTION_COUNT - 1; option >= 0; --option) {
            const vmk::string& text = pType->options[uint64_t(option)];
            if (text.empty()) {
                continue;
            }
            any = true;
            m_host.AddMinimenuEntry(text, pType->name, pHit->GetWorldCoord().ToPacked(),
                                    pHit->GetMapCoord().ToPacked(), FIRST_OPTION_ACTION + option,
                                    pHit->GetElementId());
        }
        if (any) {
            return;
        }
    }
}

void WorldMapManager::DoElementOption(int32_t action, int32_t identifier, int32_t first, int32_t second)
{
    m_host.RunElementHook(action - 998, identifier, game::Coord::FromPacked(first), game::Coord::FromPacked(second),
                          {});
}

const WorldmapAreaMetadata* WorldMapManager::FindAreaContaining(int32_t level, int32_t x, int32_t z) const
{
    for (const auto& pArea : m_areas) {
        if (pArea->ContainsWorld(level, x, z)) {
            return pArea.get();
        }
    }
    return nullptr;
}

void WorldMapManager::SetCurrentAreaById(int32_t id)
{
    const vmk::shared_ptr<WorldmapAreaMetadata> pArea = FindShared(GetAreaById(id));
    if (pArea && pArea != m_pCurrentArea) {
        SetCurrentArea(pArea);
        CentreOn(-1, -1, -1);
    }
}

const WorldmapAreaMetadata* WorldMapManager::GetAreaById(int32_t id) const
{
    for (const auto& pArea : m_areas) {
        if (pArea->m_id == id) {
            return pArea.get();
        }
    }
    return nullptr;
}

int32_t WorldMapManager::GetCurrentAreaId() const
{
    return m_pCurrentArea ? m_pCurrentArea->m_id : -1;
}

void WorldMapManager::SetAreaAndPosition(const WorldmapAreaMetadata* pArea, const game::Coord& preferred,
                                         const game::Coord& fallback, bool ignorePreferred)
{
    const vmk::shared_ptr<WorldmapAreaMetadata> pShared = FindShared(pArea);
    if (!pShared) {
        return;
    }
    if (pShared != m_pCurrentArea) {
        SetCurrentArea(pShared);
    }
    if (!ignorePreferred && pShared->ContainsWorld(preferred.level, preferred.x, preferred.z)) {
        CentreOn(preferred.level, preferred.x, preferred.z);
    } else {
        CentreOn(fallback.level, fallback.x, fallback.z);
    }
}

void WorldMapManager::SetTarget(int32_t mapX, int32_t mapZ)
{
    if (m_pCurrentArea && m_pCurrentArea->ContainsMap(mapX, mapZ)) {
        m_targetX = mapX - m_pCurrentArea->m_bounds.minX * 64;
        m_targetZ = mapZ - m_pCurrentArea->m_bounds.minZ * 64;
    }
}

void WorldMapManager::SetPosition(int32_t mapX, int32_t mapZ)
{
    if (!m_pCurrentArea) {
        return;
    }
    m_centreX = mapX - m_pCurrentArea->m_bounds.minX * 64;
    m_centreZ = mapZ - m_pCurrentArea->m_bounds.minZ * 64;
    m_dragStartX = m_dragStartZ = -1;
    m_targetX = m_targetZ = -1;
}

void WorldMapManager::SetTargetWorld(int32_t level, int32_t x, int32_t z)
{
    if (!m_pCurrentArea) {
        return;
    }
    const std::optional<MapPosition> position = m_pCurrentArea->WorldToMap(level, x, z);
    if (position) {
        SetTarget(position->x, position->z);
    }
}

void WorldMapManager::SetPositionWorld(int32_t level, int32_t x, int32_t z)
{
    if (!m_pCurrentArea) {
        return;
    }
    const std::optional<MapPosition> position = m_pCurrentArea->WorldToMap(level, x, z);
    if (position) {
        SetPosition(position->x, position->z);
    }
}

int32_t WorldMapManager::GetPositionX() const
{
    return m_pCurrentArea ? m_centreX + m_pCurrentArea->m_bounds.minX * 64 : -1;
}

int32_t WorldMapManager::GetPositionZ() const
{
    return m_pCurrentArea ? m_centreZ + m_pCurrentArea->m_bounds.minZ * 64 : -1;
}

game::Coord WorldMapManager::GetCentreWorldCoord() const
{
    if (!m_pCurrentArea) {
        return game::Coord();
    }
    return m_pCurrentArea->MapToWorld(GetPositionX(), GetPositionZ());
}

void WorldMapManager::SetZoomPercent(int32_t percent)
{
    m_targetZoom = ZoomForPercent(percent);
}

int32_t WorldMapManager::GetZoomPercent() const
{
    return PercentForZoom(m_targetZoom);
}

void WorldMapManager::SetFlashCount(int32_t count)
{
    if (count > 0) {
        m_flashPeriods = count;
    }
}

void WorldMapManager::SetFlashPeriod(int32_t frames)
{
    if (frames > 0) {
        m_flashPeriod = frames;
    }
}

void WorldMapManager::FlashElement(int32_t id)
{
    m_flash.clear();
    m_flash.insert(id);
    m_periodsDone = 0;
}

void WorldMapManager::FlashCategory(int32_t category)
{
    m_flash.clear();
    m_periodsDone = 0;
    for (int32_t id = 0; id < MapElementType::GetCount(); ++id) {
        const MapElementType* pType = MapElementType::Get(id);
        if (pType != nullptr && pType->category == category) {
            m_flash.insert(id);
        }
    }
}

void WorldMapManager::SetElementShown(int32_t id, bool shown)
{
    if (shown) {
        m_hiddenIds.erase(id);
    } else {
        m_hiddenIds.insert(id);
    }
    RebuildEffectiveHidden();
}

void WorldMapManager::SetCategoryShown(int32_t category, bool shown)
{
    if (shown) {
        m_hiddenCategories.erase(category);
    } else {
        m_hiddenCategories.insert(category);
    }
    for (int32_t id = 0; id < MapElementType::GetCount(); ++id) {
        const MapElementType* pType = MapElementType::Get(id);
        if (pType == nullptr || pType->category != category) {
            continue;
        }
        if (shown) {
            m_idsHiddenByCategory.erase(id);
        } else {
            m_idsHiddenByCategory.insert(id);
        }
    }
    RebuildEffectiveHidden();
}

void WorldMapManager::RebuildEffectiveHidden()
{
    m_effectiveHidden = m_hiddenIds;
    m_effectiveHidden.insert(m_idsHiddenByCategory.begin(), m_idsHiddenByCategory.end());
}

bool WorldMapManager::BothLoaded() const
{
    return m_loadProgress.IsLoaded() && m_pRenderer && m_pRenderer->IsLoaded();
}

game::Coord WorldMapManager::FindNearestElement(int32_t id, int32_t mapX, int32_t mapZ)
{
    if (!BothLoaded() || !m_pCurrentArea->ContainsMap(mapX, mapZ)) {
        return game::Coord();
    }
    const RenderedMapArea::ElementIndex& index = m_pRenderer->GetElementIndex();
    const auto found = index.find(id);
    if (found == index.end()) {
        return game::Coord();
    }
    const MapElement* pBest = nullptr;
    int64_t best = 0;
    for (const vmk::shared_ptr<MapElement>& pElement : found->second) {
        const int64_t dx = int64_t(pElement->GetMapCoord().x) - mapX;
        const int64_t dz = int64_t(pElement->GetMapCoord().z) - mapZ;
        const int64_t distance = dx * dx + dz * dz;
        if (distance == 0) {
            return pElement->GetMapCoord();
        }
        if (pBest == nullptr || distance < best) {
            pBest = pElement.get();
            best = distance;
        }
    }
    return pBest != nullptr ? pBest->GetMapCoord() : game::Coord();
}

vmk::shared_ptr<MapElement> WorldMapManager::FirstElement()
{
    if (!BothLoaded()) {
        return nullptr;
    }
    m_iteration.clear();
    for (const auto& entry : m_pRenderer->GetElementIndex()) {
        m_iteration.insert(m_iteration.end(), entry.second.begin(), entry.second.end());
    }
    m_iterationCursor = 0;
    return NextElement();
}

vmk::shared_ptr<MapElement> WorldMapManager::NextElement()
{
    while (m_iterationCursor < m_iteration.size()) {
        const vmk::shared_ptr<MapElement>& pElement = m_iteration[m_iterationCursor++];
        if (pElement->GetElementId() != -1) {
            return pElement;
        }
    }
    return nullptr;
}

} // namespace zun::tidemark
