#pragma once
// The world view's own state in the client: the field-of-view settings,
// the viewport fitted into the component, the size the visibility maps were
// built for, the tile-sharing stamps of the frame's centred entities, the
// chat-clearing flag of the local player's area and the loading box.
// The client's drawing state (ClientDrawing) holds it. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class EntitySceneSource;

struct WorldViewState {
    static constexpr int32_t AREA_TILES = 104;
    // Near and far planes and the reference height of the visibility maps.
    static constexpr int32_t VISIBILITY_NEAR = 500;
    static constexpr int32_t VISIBILITY_FAR = 800;
    static constexpr int32_t REFERENCE_HEIGHT = 334;

    // Field of view (signed 16-bit values from the server and scripts).
    int32_t m_fovZoomShort = 256;
    int32_t m_fovZoomTall = 205;
    int32_t m_cameraZoomShort = 256;
    int32_t m_cameraZoomTall = 320;
    int32_t m_fovZoomMinTall = 1;
    int32_t m_fovZoomMaxWide = 32767;
    int32_t m_fovRatioMin = 1;
    int32_t m_fovRatioMax = 32767;

    // The viewport in screen pixels and the projection zoom used.
    int32_t m_viewportX = 0;
    int32_t m_viewportY = 0;
    int32_t m_viewportWidth = 0;
    int32_t m_viewportHeight = 0;
    int32_t m_viewportZoom = 0;
    int32_t m_visibilityWidth = 0;
    int32_t m_visibilityHeight = 0;

    int32_t m_drawCount = 0;
    // Per tile: the draw count at which a centred entity claimed it, and
    // its code (player index << 16 | 1, NPC index << 16).
    vmk::vector<int32_t> m_tileStamp = vmk::vector<int32_t>(size_t(AREA_TILES) * AREA_TILES, -1);
    vmk::vector<int32_t> m_tileOwner = vmk::vector<int32_t>(size_t(AREA_TILES) * AREA_TILES, 0);

    // The scene's model source of each NPC and player slot, made at the
    // slot's first placement and bound again every frame.
    vmk::vector<vmk::shared_ptr<EntitySceneSource>> m_npcSources;
    vmk::vector<vmk::shared_ptr<EntitySceneSource>> m_playerSources;

    // The highest level the last draw showed (roof removal).
    int32_t m_topLevel = 3;

    // Developer overrides of the environment (console commands): a manual
    // sky colour, fog off, a manual fog distance or intensity; and the
    // switch that leaves the scene out of the draw.
    bool m_skyboxColourManual = false;
    bool m_fogEnabled = true;
    bool m_fogDistanceManual = false;
    bool m_fogIntensityManual = false;
    bool m_drawWorld = true;
    // The developer drawing switches: the minimap component, the models and
    // the ground tiles (each on at start), and the click-box mode of the
    // model drawers' picking (1 the turned AABB, 0 the bounds' box).
    bool m_drawMinimap = true;
    bool m_drawModels = true;
    bool m_drawGround = true;
    int32_t m_clickBoxMode = 1;

    int32_t m_clearChatOnLogout = 0;
    // Shows the loading box while the archives have urgent requests.
    bool m_loadingMessage = false;
    int64_t m_lastDrawNanoseconds = 0;
    // The last draw's models: uploaded, drawn into the scene and the time
    // the scene's draw took (the debug overlay shows them).
    int32_t m_modelsUploaded = 0;
    int32_t m_modelsDrawn = 0;
    int64_t m_modelNanoseconds = 0;
};

} // namespace zun
