#pragma once
// The client's world-map view: every area of the world-map archive's
// "details", the current area and its renderer, the view centre and zoom,
// panning, dragging and taps on the map component, the elements under the
// pointer and their hooks, flashing and hidden elements, and the load
// progress of the current area. The client makes one once "details" is
// there and keeps it; the script operations reach it too. Logic thread
// only.
//
// Positions of the view are in map tiles relative to the current area's
// lowest map square.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/tidemark/sv2lib/worldmap/MapFontTable.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapArea.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLoadProgress.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class MapElement;
class Pix2D;
class PixFont;
class TextureSet;
class WorldMapHost;
class WorldmapAreaMetadata;
class Xr4;

class WorldMapManager {
public:
    static constexpr int32_t FIRST_OPTION_ACTION = 1008;
    static constexpr int32_t HOOK_BUDGET = 500000;
    static constexpr int32_t DEFAULT_FLASH_PERIODS = 3;
    static constexpr int32_t DEFAULT_FLASH_PERIOD = 50;

    using SceneSprites = RenderedMapArea::SceneSprites;

    // `fonts` maps the client's font ids (3, 4 and 5 become the label
    // fonts). The archives and the host outlive the manager.
    WorldMapManager(Xr4& worldMap, Xr4& mapData, Xr4& groundImages, vmk::shared_ptr<PixFont> pTextFont,
                    const vmk::map<int32_t, vmk::shared_ptr<PixFont>>& fonts,
                    vmk::shared_ptr<const SceneSprites> pScenes, WorldMapHost& host);
    ~WorldMapManager();
    WorldMapManager(const WorldMapManager&) = delete;
    WorldMapManager& operator=(const WorldMapManager&) = delete;

    // Client calls.
    int32_t UpdateLoading();
    void JumpToPosition(int32_t level, int32_t x, int32_t z, bool force);
    void TrimImageCache();
    void Update(int32_t pointerX, int32_t pointerY, bool inside, int32_t x, int32_t y, int32_t width,
                int32_t height);
    void HandleInput(int32_t pointerX, int32_t pointerY, bool held, bool pressed);
    void AddMinimenuEntries(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX, int32_t pointerY);
    void DoElementOption(int32_t action, int32_t identifier, int32_t first, int32_t second);
    void Draw(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cycle, Pix2D& pix);
    void DrawOverview(int32_t x, int32_t y, int32_t width, int32_t height, Pix2D& pix);

    // Areas.
    const WorldmapAreaMetadata* FindAreaContaining(int32_t level, int32_t x, int32_t z) const;
    void SetCurrentAreaById(int32_t id);
    const WorldmapAreaMetadata* GetAreaById(int32_t id) const;
    int32_t GetCurrentAreaId() const;
    const WorldmapAreaMetadata* GetCurrentArea() const { return m_pCurrentArea.get(); }
    void SetAreaAndPosition(const WorldmapAreaMetadata* pArea, const game::Coord& preferred,
                            const game::Coord& fallback, bool ignorePreferred);
    const vmk::vector<vmk::shared_ptr<WorldmapAreaMetadata>>& GetAreas() const { return m_areas; }

    // The view.
    void CentreOn(int32_t level, int32_t x, int32_t z);
    void SetTarget(int32_t mapX, int32_t mapZ);
    void SetPosition(int32_t mapX, int32_t mapZ);
    void SetTargetWorld(int32_t level, int32_t x, int32_t z);
    void SetPositionWorld(int32_t level, int32_t x, int32_t z);
    int32_t GetPositionX() const;
    int32_t GetPositionZ() const;
    game::Coord GetCentreWorldCoord() const;
    void SetZoomPercent(int32_t percent);
    // The zoom eases toward it.
    void SetTargetZoom(float zoom) { m_targetZoom = zoom; }
    int32_t GetZoomPercent() const;
    static float ZoomForPercent(int32_t percent);
    static int32_t PercentForZoom(float zoom);
    bool IsLoaded() const { return m_loadProgress.IsLoaded(); }
    int32_t GetVisibleWidth() const { return m_visibleWidth; }
    int32_t GetVisibleHeight() const { return m_visibleHeight; }

    // Flashing.
    void SetFlashCount(int32_t count);
    void ResetFlashCount() { m_flashPeriods = DEFAULT_FLASH_PERIODS; }
    void SetFlashPeriod(int32_t frames);
    void ResetFlashPeriod() { m_flashPeriod = DEFAULT_FLASH_PERIOD; }
    void SetFlashForever(bool forever) { m_flashForever = forever; }
    void FlashElement(int32_t id);
    void FlashCategory(int32_t category);
    void StopFlashing() { m_flash.clear(); }

    // Hiding.
    void SetElementsShown(bool shown) { m_elementsHidden = !shown; }
    int32_t AreElementsShown() const { return m_elementsHidden ? 0 : 1; }
    void SetElementShown(int32_t id, bool shown);
    void SetCategoryShown(int32_t category, bool shown);
    int32_t IsElementShown(int32_t id) const { return m_hiddenIds.count(id) != 0 ? 0 : 1; }
    int32_t IsCategoryShown(int32_t category) const { return m_hiddenCategories.count(category) != 0 ? 0 : 1; }

    // Element queries.
    game::Coord FindNearestElement(int32_t id, int32_t mapX, int32_t mapZ);
    vmk::shared_ptr<MapElement> FirstElement();
    vmk::shared_ptr<MapElement> NextElement();

    // State, for the client and tests.
    int32_t GetCentreX() const { return m_centreX; }
    int32_t GetCentreZ() const { return m_centreZ; }
    int32_t GetTargetX() const { return m_targetX; }
    int32_t GetTargetZ() const { return m_targetZ; }
    float GetZoom() const { return m_zoom; }
    float GetTargetZoom() const { return m_targetZoom; }
    int32_t GetLoadPercent() const { return m_loadProgress.GetPercent(); }
    RenderedMapArea* GetRenderer() const { return m_pRenderer.get(); }
    const MapElementIdSet& GetFlashSet() const { return m_flash; }
    const game::Coord& GetHoveredCoord() const { return m_hoveredCoord; }
    bool m_showCoordinate = false;
    // The texture set overlay colours take their average colours from.
    void SetTextures(TextureSet* pTextures);

private:
    void SetCurrentArea(const vmk::shared_ptr<WorldmapAreaMetadata>& pArea);
    vmk::shared_ptr<WorldmapAreaMetadata> FindShared(const WorldmapAreaMetadata* pArea) const;
    void UpdateHover(int32_t pointerX, int32_t pointerY, bool pressed, int64_t now);
    void EnsureRendererLoaded();
    void RebuildEffectiveHidden();
    void RunHook(int32_t event, const MapElement& element, int32_t pointerX, int32_t pointerY);
    bool BothLoaded() const;

    Xr4& m_worldMap;
    Xr4& m_mapData;
    Xr4& m_groundImages;
    WorldMapHost& m_host;
    vmk::shared_ptr<PixFont> m_pTextFont;
    vmk::shared_ptr<const MapFontTable> m_pLabelFonts;
    vmk::shared_ptr<const SceneSprites> m_pScenes;
    TextureSet* m_pTextures = nullptr;
    // In "details" file-id order, so that the first of two overlapping
    // areas is the same on every run.
    vmk::vector<vmk::shared_ptr<WorldmapAreaMetadata>> m_areas;
    vmk::shared_ptr<WorldmapAreaMetadata> m_pDefaultArea;
    vmk::shared_ptr<WorldmapAreaMetadata> m_pCurrentArea;
    vmk::shared_ptr<WorldmapAreaMetadata> m_pFollowedArea;
    vmk::unique_ptr<RenderedMapArea> m_pRenderer;
    WorldMapLoadProgress m_loadProgress;
    int32_t m_panDivisor = 8;
    int32_t m_centreX = 0;
    int32_t m_centreZ = 0;
    int32_t m_targetX = -1;
    int32_t m_targetZ = -1;
    float m_zoom = 8.0f;
    float m_targetZoom = 8.0f;
    int32_t m_visibleWidth = 0;
    int32_t m_visibleHeight = 0;
    int32_t m_componentX = 0;
    int32_t m_componentY = 0;
    int32_t m_flashPeriods = DEFAULT_FLASH_PERIODS;
    int32_t m_flashPeriod = DEFAULT_FLASH_PERIOD;
    bool m_flashForever = false;
    MapElementIdSet m_flash;
    int32_t m_periodsDone = 0;
    int32_t m_periodFrame = 0;
    int32_t m_dragStartX = -1;
    int32_t m_dragStartZ = -1;
    int64_t m_pressTime = 0;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    bool m_doubleTapRequired = true;
    bool m_tapSent = false;
    MapElementIdSet m_hiddenIds;
    MapElementIdSet m_hiddenCategories;
    MapElementIdSet m_idsHiddenByCategory;
    MapElementIdSet m_effectiveHidden;
    bool m_elementsHidden = false;
    int32_t m_lastLocRefresh = 0;
    vmk::vector<vmk::shared_ptr<MapElement>> m_iteration;
    uint64_t m_iterationCursor = 0;
    vmk::map<int32_t, vmk::shared_ptr<MapElement>> m_hovered;
    game::Coord m_hoveredCoord;
};

} // namespace zun::tidemark
