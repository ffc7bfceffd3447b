// The world view: the 3D picture of the world inside its component. Runs
// the map flag's arrival trigger, places the frame's players and NPCs,
// fits the viewport into the component with the field of view, builds the
// visibility maps for a new size, chooses the levels to draw (roofs),
// shakes the camera for one draw only, prepares picking, draws the scene,
// keeps the sky colour and the fog with the tile under the local player,
// moves the animated textures on, keeps the chat-clearing flag of the
// local player's area and shows the loading box.
//
// Sizes and field-of-view limits come from content and the server: the
// products are worked in 64 bits and every divisor is at least 1.

#include "libs/math/Random.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "libs/tidemark/etrendercore/KVRPixTarget.h"
#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/highlighting/HighlightChannel.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/entities/EntitySceneSource.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zun {

namespace {

constexpr uint32_t BAR_COLOUR = 0xFF000000;
constexpr int32_t MIN_PITCH = 128;
constexpr int32_t MAX_PITCH = 383;
// Entities are placed only inside the build area's fine coordinates.
constexpr int32_t FINE_AREA_LIMIT = WorldViewState::AREA_TILES * 128;
// A player's bounds around its centre.
constexpr int32_t PLAYER_MARGIN = 60;
// Above this many listed players (the second in low memory) standing
// players of the crowd are drawn without extras.
constexpr int32_t CROWD_PLAYERS = 200;
constexpr int32_t CROWD_PLAYERS_LOW_MEMORY = 50;

// Tile flag of the map's per-tile settings: a roof stands over the tile.
constexpr uint8_t TILE_ROOF = 4;
// Roofs are looked for only below this pitch (a camera looking down from
// higher sees over them).
constexpr int32_t ROOF_PITCH_LIMIT = 310;
// A server-placed camera this far above the ground under it (heights grow
// downwards) draws every level.
constexpr int32_t CAMERA_UNDERGROUND = 800;
constexpr int32_t TOP_LEVEL = 3;
constexpr int32_t TILES_PER_LEVEL = WorldViewState::AREA_TILES * WorldViewState::AREA_TILES;
// The fog distance of a region without environment data.
constexpr int32_t DEFAULT_FOG_DISTANCE = 7;
constexpr uint64_t NANOS_PER_MILLI = 1000000;

bool IsRoofTile(int32_t level, int32_t tileX, int32_t tileZ)
{
    return (ClientBuild::GetTileFlags(level, tileX, tileZ) & TILE_ROOF) != 0;
}

bool IsInsideBuildArea(int32_t fineX, int32_t fineZ)
{
    return fineX >= 0 && fineZ >= 0 && fineX < FINE_AREA_LIMIT && fineZ < FINE_AREA_LIMIT;
}

// The slot's scene source, made at its first use and bound to the entity.
template <class Entity>
const vmk::shared_ptr<EntitySceneSource>& BindSceneSource(vmk::vector<vmk::shared_ptr<EntitySceneSource>>& sources,
                                                          size_t slots, size_t index,
                                                          const vmk::shared_ptr<Entity>& pEntity)
{
    if (sources.size() != slots) {
        sources.resize(slots);
    }
    vmk::shared_ptr<EntitySceneSource>& pSource = sources[index];
    if (!pSource) {
        pSource = vmk::make_shared<EntitySceneSource>();
    }
    pSource->Bind(pEntity);
    return pSource;
}

int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int64_t AtLeastOne(int64_t value)
{
    return std::max<int64_t>(1, value);
}

} // namespace

bool Client::IsChatClearingTile(int32_t worldX, int32_t worldZ)
{
    const bool inside = (worldX >= 3053 && worldX <= 3156 && worldZ >= 3056 && worldZ <= 3136) ||
                        (worldX >= 3072 && worldX <= 3118 && worldZ >= 9492 && worldZ <= 9535);
    const bool excluded = worldX >= 3139 && worldX <= 3199 && worldZ >= 3008 && worldZ <= 3062;
    return inside && !excluded;
}

void Client::SetViewportShape(int32_t x, int32_t y, int32_t width, int32_t height, bool drawBars)
{
    WorldViewState& view = m_drawing.GetWorldView();
    int64_t vx = x;
    int64_t vy = y;
    int64_t w = std::max(width, 1);
    int64_t h = std::max(height, 1);
    const int64_t reference = WorldViewState::REFERENCE_HEIGHT;
    int64_t zoom = 0;
    if (h <= 333) {
        zoom = view.m_fovZoomShort;
    } else if (h >= 434) {
        zoom = view.m_fovZoomTall;
    } else {
        zoom = view.m_fovZoomShort + int64_t(view.m_fovZoomTall - view.m_fovZoomShort) * (h - 334) / 100;
    }
    // Limits of 0 or below from outside count as 1.
    const int64_t ratioMin = AtLeastOne(view.m_fovRatioMin);
    const int64_t ratioMax = AtLeastOne(view.m_fovRatioMax);
    const int64_t zoomMaxWide = AtLeastOne(view.m_fovZoomMaxWide);
    const int64_t zoomMinTall = AtLeastOne(view.m_fovZoomMinTall);
    const int64_t ratio = h * 512 * zoom / (w * reference);
    const float scale = m_pToolkit != nullptr && m_pToolkit->GetUIScale() > 0.0f ? m_pToolkit->GetUIScale() : 1.0f;
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    const auto fillBar = [&](int64_t bx, int64_t by, int64_t bw, int64_t bh) {
        if (pSurface == nullptr) {
            return;
        }
        pSurface->FillRect(ClampToInt32(int64_t(double(bx) / scale)), ClampToInt32(int64_t(double(by) / scale)),
                           ClampToInt32(int64_t(double(bw) / scale)), ClampToInt32(int64_t(double(bh) / scale)),
                           BAR_COLOUR);
    };
    if (ratio < ratioMin) {
        const int64_t needed = w * reference * ratioMin / (h * 512);
        if (needed <= zoomMaxWide) {
            zoom = needed;
        } else {
            const int64_t bar = (w - h * 512 * zoomMaxWide / (ratioMin * reference)) / 2;
            if (drawBars && pSurface != nullptr) {
                pSurface->ResetClip();
                fillBar(vx, vy, bar, h);
                fillBar(vx + w - bar, vy, bar, h);
            }
            zoom = zoomMaxWide;
            vx += bar;
            w -= 2 * bar;
        }
    } else if (ratio > ratioMax) {
        const int64_t needed = w * reference * ratioMax / (h * 512);
        if (needed >= zoomMinTall) {
            zoom = needed;
        } else {
            const int64_t bar = (h - w * reference * ratioMax / (zoomMinTall * 512)) / 2;
            if (drawBars && pSurface != nullptr) {
                pSurface->ResetClip();
                fillBar(vx, vy, w, bar);
                fillBar(vx, vy + h - bar, w, bar);
            }
            zoom = zoomMinTall;
            vy += bar;
            h -= 2 * bar;
        }
    }
    view.m_viewportZoom = ClampToInt32(h * zoom / reference);
    if (drawBars && (w != view.m_visibilityWidth || h != view.m_visibilityHeight)) {
        BuildVisibilityMaps(ClampToInt32(w), ClampToInt32(h));
        view.m_visibilityWidth = ClampToInt32(w);
        view.m_visibilityHeight = ClampToInt32(h);
    }
    view.m_viewportX = ClampToInt32(vx);
    view.m_viewportY = ClampToInt32(vy);
    view.m_viewportWidth = ClampToInt32(w);
    view.m_viewportHeight = ClampToInt32(h);
}

void Client::BuildVisibilityMaps(int32_t width, int32_t height)
{
    const WorldViewState& view = m_drawing.GetWorldView();
    const int64_t t = height < 334 ? 0 : height > 434 ? 100 : height - 334;
    const int64_t zoom = view.m_cameraZoomShort + int64_t(view.m_cameraZoomTall - view.m_cameraZoomShort) * t / 100;
    const int32_t* pSine = tidemark::Trig::GetSinTable();
    int32_t values[9];
    for (int32_t i = 0; i < 9; ++i) {
        const int32_t angle = 143 + 32 * i;
        values[i] = ClampToInt32((int64_t(pSine[angle]) * ((zoom * (1029 + 96 * i)) / 256)) >> 16);
    }
    const int64_t w = int64_t(std::max(width, 1)) * WorldViewState::REFERENCE_HEIGHT / std::max(height, 1);
    tidemark::World::InitVisibility(values, 9, WorldViewState::VISIBILITY_NEAR, WorldViewState::VISIBILITY_FAR,
                                    ClampToInt32(w), WorldViewState::REFERENCE_HEIGHT);
}

bool Client::ClaimSharedTile(int32_t fineX, int32_t fineZ, int32_t owner, int32_t& sharedCode)
{
    if ((fineX & 127) != 64 || (fineZ & 127) != 64 || fineX < 0 || fineZ < 0 ||
        fineX >= WorldViewState::AREA_TILES * 128 || fineZ >= WorldViewState::AREA_TILES * 128) {
        return true;
    }
    WorldViewState& view = m_drawing.GetWorldView();
    const size_t tile = size_t(fineX >> 7) * WorldViewState::AREA_TILES + size_t(fineZ >> 7);
    if (view.m_tileStamp[tile] == view.m_drawCount) {
        sharedCode = view.m_tileOwner[tile];
        return false;
    }
    view.m_tileStamp[tile] = view.m_drawCount;
    view.m_tileOwner[tile] = owner;
    return true;
}

void Client::AddEntitiesToScene()
{
    const ClientEntities& entities = m_entities;
    const vmk::shared_ptr<Player>& pLocal = entities.GetLocalPlayer();
    const int32_t localIndex = entities.GetLocalPlayerIndex();
    const int32_t priorityIndex = entities.GetPriorityPlayerIndex();
    if (m_switches.m_renderSelf != 0 && pLocal) {
        AddPlayerToScene(pLocal, false);
    }
    const ClientEntities::PlayerTable& players = entities.GetPlayers();
    const bool priorityListed = priorityIndex >= 0 && priorityIndex < PLAYER_SLOT_COUNT &&
                                priorityIndex != localIndex && players[size_t(priorityIndex)];
    if (priorityListed) {
        AddPlayerToScene(players[size_t(priorityIndex)], false);
    }
    AddNpcsToScene(true);
    if (m_pPlayerPositions != nullptr) {
        const ReceivePlayerPositions& positions = *m_pPlayerPositions;
        const int32_t* pList = positions.GetHighResolutionList();
        for (int32_t i = 0; i < positions.GetHighResolutionCount(); ++i) {
            const int32_t index = pList[i];
            if (index < 0 || index >= PLAYER_SLOT_COUNT || index == localIndex || index == priorityIndex) {
                continue;
            }
            if (const vmk::shared_ptr<Player>& pPlayer = players[size_t(index)]) {
                AddPlayerToScene(pPlayer, true);
            }
        }
    }
    AddNpcsToScene(false);
}

void Client::AddNpcsToScene(bool drawFirst)
{
    const ClientEntities& entities = m_entities;
    const ClientEntities::NpcTable& npcs = entities.GetNpcs();
    SceneService& scene = *m_services.m_pScene;
    const tidemark::HighlightRecord highlight{};
    for (int32_t position = 0; position < entities.GetNpcCount(); ++position) {
        const int32_t index = entities.GetNpcIndexAt(position);
        if (index < 0 || index >= NPC_SLOT_COUNT) {
            continue;
        }
        const vmk::shared_ptr<NPC>& pNpc = npcs[size_t(index)];
        if (!pNpc || !pNpc->m_type) {
            continue;
        }
        NPC& npc = *pNpc;
        const tidemark::NpcType& type = *npc.m_type;
        if (type.drawFirst != drawFirst || !type.HasActiveVariant() || !IsInsideBuildArea(npc.m_fineX, npc.m_fineZ)) {
            continue;
        }
        // Sizes come from content: a byte, kept at least 1.
        const int32_t size = std::clamp(npc.m_size, 1, 255);
        if (size == 1 && !ClaimSharedTile(npc.m_fineX, npc.m_fineZ, index << 16, npc.m_sharedTileCode)) {
            continue;
        }
        npc.m_sharedTileCode = ClientEntity::SHARED_TILE_DRAWN;
        npc.m_lastPlacedCycle = m_cycle;
        const int32_t tileX = npc.m_fineX >> 7;
        const int32_t tileZ = npc.m_fineZ >> 7;
        const int32_t centre = (size - 1) * 64;
        const int32_t height = scene.GetGroundHeight(npc.m_fineX + centre, npc.m_fineZ + centre, GetCurrentLevel());
        const uint64_t typecode = tidemark::TypeCode::Make(tileX, tileZ, GetCurrentLevel(),
                                                           tidemark::TypeCode::KIND_NPC, !type.interactable, index);
        const int32_t footprint[4] = {tileX, tileZ, size, size};
        const vmk::shared_ptr<EntitySceneSource>& pSource =
            BindSceneSource(m_drawing.GetWorldView().m_npcSources, size_t(NPC_SLOT_COUNT), size_t(index), pNpc);
        m_pWorld->AddDynamicEntityEx(GetCurrentLevel(), npc.m_fineX, npc.m_fineZ, height, size * 64 - 4,
                                     vmk::static_pointer_cast<tidemark::ModelSource>(pSource), npc.m_orientation,
                                     typecode, false,
                                     npc.m_pHighlight != nullptr ? npc.m_pHighlight->ToRecord() : highlight,
                                     footprint);
    }
}

void Client::AddPlayerToScene(const vmk::shared_ptr<Player>& pPlayer, bool crowd)
{
    if (!pPlayer) {
        return;
    }
    Player& player = *pPlayer;
    if (!player.HasAppearance() || player.m_hidden) {
        return;
    }
    player.m_noExtras = false;
    if (crowd && player.m_movementAnim == player.m_readyAnim && m_pPlayerPositions != nullptr) {
        const int32_t listed = m_pPlayerPositions->GetHighResolutionCount();
        player.m_noExtras = listed > (IsLowDetail() ? CROWD_PLAYERS_LOW_MEMORY : CROWD_PLAYERS);
    }
    if (!IsInsideBuildArea(player.m_fineX, player.m_fineZ) || player.m_index < 0 ||
        player.m_index >= PLAYER_SLOT_COUNT) {
        return;
    }
    const int32_t tileX = player.m_fineX >> 7;
    const int32_t tileZ = player.m_fineZ >> 7;
    const uint64_t typecode =
        tidemark::TypeCode::Make(tileX, tileZ, GetCurrentLevel(), tidemark::TypeCode::KIND_PLAYER, false,
                                 player.m_index);
    const int32_t size = std::clamp(player.m_size, 1, 255);
    const int32_t footprint[4] = {tileX, tileZ, size, size};
    // The channel's current style: a style change shows from the next frame.
    const tidemark::HighlightRecord highlight =
        player.m_pHighlight != nullptr ? player.m_pHighlight->ToRecord() : tidemark::HighlightRecord{};
    const bool attachedLoc = player.m_lentLocModel != nullptr && m_cycle >= player.m_lentLocStartCycle &&
                             m_cycle < player.m_lentLocEndCycle;
    if (!attachedLoc &&
        !ClaimSharedTile(player.m_fineX, player.m_fineZ, (player.m_index << 16) | 1, player.m_sharedTileCode)) {
        return;
    }
    if (attachedLoc) {
        player.m_noExtras = false;
    }
    player.m_groundHeight = m_services.m_pScene->GetGroundHeight(player.m_fineX, player.m_fineZ, GetCurrentLevel());
    player.m_lastPlacedCycle = m_cycle;
    player.m_sharedTileCode = ClientEntity::SHARED_TILE_DRAWN;
    const vmk::shared_ptr<EntitySceneSource>& pSource =
        BindSceneSource(m_drawing.GetWorldView().m_playerSources, size_t(PLAYER_SLOT_COUNT), size_t(player.m_index), pPlayer);
    const vmk::shared_ptr<tidemark::ModelSource> pModelSource = vmk::static_pointer_cast<tidemark::ModelSource>(pSource);
    if (attachedLoc) {
        // The attached location model spans its own tiles.
        m_pWorld->AddDynamicEntityRect(GetCurrentLevel(), player.m_fineX, player.m_fineZ, player.m_groundHeight,
                                       pModelSource, player.m_orientation, typecode, player.m_lentLocMinX,
                                       player.m_lentLocMinZ, player.m_lentLocMaxX, player.m_lentLocMaxZ, highlight,
                                       footprint);
        return;
    }
    // The playing sequence's flag reaches the bounds one tile ahead of the
    // player.
    m_pWorld->AddDynamicEntityEx(GetCurrentLevel(), player.m_fineX, player.m_fineZ, player.m_groundHeight,
                                 PLAYER_MARGIN, pModelSource, player.m_orientation, typecode, player.m_seqFlag != 0,
                                 highlight, footprint);
}

int32_t Client::GetTopLevelFromFocus()
{
    if (m_services.m_pGameOptions->GetValue("RemoveRoof", 0) != 0) {
        return GetCurrentLevel();
    }
    const Player* pLocal = GetLocalPlayer().get();
    if (pLocal == nullptr) {
        return GetCurrentLevel();
    }
    int32_t top = TOP_LEVEL;
    if (m_camera.GetDrawnPitch() < ROOF_PITCH_LIMIT) {
        const bool free = m_camera.GetFocusMode() == CAMERA_FOCUS_FREE;
        const int32_t targetX = free ? m_camera.GetFocusX() : pLocal->m_fineX;
        const int32_t targetZ = free ? m_camera.GetFocusZ() : pLocal->m_fineZ;
        if (!IsInsideBuildArea(m_camera.GetDrawnX(), m_camera.GetDrawnZ()) || !IsInsideBuildArea(targetX, targetZ)) {
            return GetCurrentLevel();
        }
        // Walk the tiles from the camera to the target: one tile at a time
        // along the longer axis, the shorter one in 16.16 steps from the
        // middle of the tile.
        int32_t x = m_camera.GetDrawnX() >> 7;
        int32_t z = m_camera.GetDrawnZ() >> 7;
        const int32_t endX = targetX >> 7;
        const int32_t endZ = targetZ >> 7;
        bool roof = IsRoofTile(GetCurrentLevel(), x, z);
        const int32_t stepX = endX > x ? 1 : -1;
        const int32_t stepZ = endZ > z ? 1 : -1;
        const int32_t dx = std::abs(endX - x);
        const int32_t dz = std::abs(endZ - z);
        if (dx > dz) {
            const int32_t slope = int32_t((int64_t(dz) << 16) / dx);
            int32_t fraction = 0x8000;
            while (x != endX) {
                x += stepX;
                roof = roof || IsRoofTile(GetCurrentLevel(), x, z);
                fraction += slope;
                if (fraction >= 0x10000) {
                    fraction -= 0x10000;
                    z += stepZ;
                    roof = roof || IsRoofTile(GetCurrentLevel(), x, z);
                }
            }
        } else if (dz > 0) {
            const int32_t slope = int32_t((int64_t(dx) << 16) / dz);
            int32_t fraction = 0x8000;
            while (z != endZ) {
                z += stepZ;
                roof = roof || IsRoofTile(GetCurrentLevel(), x, z);
                fraction += slope;
                if (fraction >= 0x10000) {
                    fraction -= 0x10000;
                    x += stepX;
                    roof = roof || IsRoofTile(GetCurrentLevel(), x, z);
                }
            }
        }
        if (roof) {
            top = GetCurrentLevel();
        }
    }
    if (!IsInsideBuildArea(pLocal->m_fineX, pLocal->m_fineZ) ||
        IsRoofTile(GetCurrentLevel(), pLocal->m_fineX >> 7, pLocal->m_fineZ >> 7)) {
        return GetCurrentLevel();
    }
    return top;
}

int32_t Client::GetTopLevelFromCamera()
{
    if (m_services.m_pGameOptions->GetValue("RemoveRoof", 0) != 0) {
        return GetCurrentLevel();
    }
    const int64_t ground =
        m_services.m_pScene->GetGroundHeight(m_camera.GetDrawnX(), m_camera.GetDrawnZ(), GetCurrentLevel());
    if (ground - m_camera.GetDrawnY() >= CAMERA_UNDERGROUND) {
        return TOP_LEVEL;
    }
    return IsRoofTile(GetCurrentLevel(), m_camera.GetDrawnX() >> 7, m_camera.GetDrawnZ() >> 7) ? GetCurrentLevel()
                                                                                             : TOP_LEVEL;
}

void Client::UpdateSkyboxColour(int32_t tileIndex, uint64_t nowNs)
{
    if (!m_drawing.GetSkyboxFade().IsEnabled()) {
        return;
    }
    const bool manual = m_drawing.GetWorldView().m_skyboxColourManual;
    if (m_buildArea.IsEnvironmentAbsent()) {
        if (!manual) {
            m_drawing.GetSkyboxFade().SetColour(nowNs, 0.0f, 0.0f, 0.0f);
        }
    } else if (tileIndex >= 0 && tileIndex < 4 * TILES_PER_LEVEL) {
        const int32_t level = tileIndex / TILES_PER_LEVEL;
        const int32_t tile = tileIndex % TILES_PER_LEVEL;
        const float* pSky = ClientBuild::GetTileSkyColour(level, tile / WorldViewState::AREA_TILES,
                                                          tile % WorldViewState::AREA_TILES);
        if (!manual && m_drawing.GetSkyboxFade().DiffersFrom(nowNs, pSky[0], pSky[1], pSky[2])) {
            m_drawing.GetSkyboxFade().SetColour(nowNs, pSky[0], pSky[1], pSky[2]);
        }
    }
    m_drawing.GetSkyboxFade().Apply(nowNs);
}

void Client::UpdateFog(int32_t tileIndex, uint64_t nowNs)
{
    const uint64_t nowMs = nowNs / NANOS_PER_MILLI;
    const WorldViewState& view = m_drawing.GetWorldView();
    if (!view.m_fogEnabled) {
        if (m_drawing.GetFogFade().GetTargetIntensity() != 0.0f) {
            m_drawing.GetFogFade().SetIntensity(0, nowMs);
        }
        m_drawing.GetFogFade().Apply(nowMs);
        return;
    }
    if (!view.m_fogDistanceManual) {
        int32_t distance = DEFAULT_FOG_DISTANCE;
        if (!m_buildArea.IsEnvironmentAbsent() && tileIndex >= 0 && tileIndex < 4 * TILES_PER_LEVEL) {
            const int32_t tile = tileIndex % TILES_PER_LEVEL;
            distance = ClientBuild::GetTileFogDistance(tileIndex / TILES_PER_LEVEL, tile / WorldViewState::AREA_TILES,
                                                       tile % WorldViewState::AREA_TILES);
        }
        // A fade already heading there goes on (set again each frame it
        // would start over and never end).
        if (m_drawing.GetFogFade().GetTargetDistance() != float(distance)) {
            m_drawing.GetFogFade().SetDistance(distance, nowMs);
        }
    }
    if (!view.m_fogIntensityManual) {
        m_drawing.GetFogFade().SetIntensityForDistance(tidemark::World::GetDrawDistance(), nowMs);
    }
    m_drawing.GetFogFade().Apply(nowMs);
}

void Client::PreparePicking(tidemark::MousePick& pick)
{
    const InterfaceDrawState& draw = m_drawing.GetInterfaceDraw();
    const bool minimenuOpen = draw.m_minimenuOpen || (GetMinimenu() != nullptr && GetMinimenu()->IsOpen());
    if (minimenuOpen) {
        // The open minimenu keeps the entries it was made from.
        pick.Reset(pick.GetMouseX(), pick.GetMouseY(), false);
        return;
    }
    if (draw.m_pointerX < 0 || draw.m_pointerY < 0) {
        pick.Reset(-1, -1, false);
        return;
    }
    int32_t sx = draw.m_pointerX;
    int32_t sy = draw.m_pointerY;
    if (m_pToolkit != nullptr) {
        m_pToolkit->GetTarget().CanvasSizeToScreen(draw.m_pointerX, draw.m_pointerY, sx, sy);
    }
    const WorldViewState& view = m_drawing.GetWorldView();
    const bool inside = sx >= view.m_viewportX && int64_t(sx) < int64_t(view.m_viewportX) + view.m_viewportWidth &&
                        sy >= view.m_viewportY && int64_t(sy) < int64_t(view.m_viewportY) + view.m_viewportHeight;
    pick.Reset(sx - view.m_viewportX, sy - view.m_viewportY, inside);
}

void Client::SetDrawDistance(int32_t tiles)
{
    // The option clamps to its range, refuses what it does not take and
    // tells its listener (OnDrawDistanceChanged).
    m_services.m_pDeviceOptions->SetValue("DrawDistance", tiles);
}

Client::DrawnCamera Client::ApplyCameraShake()
{
    const DrawnCamera saved{m_camera.GetDrawnX(), m_camera.GetDrawnY(), m_camera.GetDrawnZ(), m_camera.GetDrawnPitch(),
                            m_camera.GetDrawnYaw()};
    for (int32_t i = 0; i < CAMERA_SHAKE_AXES; ++i) {
        const CameraShake& shake = m_camera.GetShakes()[i];
        if (!shake.m_active) {
            continue;
        }
        const float jitter = Random::NextFloat(float(2 * int64_t(shake.m_jitter) + 1));
        const double wave = std::sin(double(shake.m_phase) * 0.01 * double(shake.m_frequency)) * shake.m_amplitude;
        const int32_t offset = ClampToInt32(int64_t(wave + double(jitter - float(shake.m_jitter))));
        switch (i) {
        case 0:
            m_camera.SetDrawnX(ClampToInt32(int64_t(m_camera.GetDrawnX()) + offset));
            break;
        case 1:
            m_camera.SetDrawnY(ClampToInt32(int64_t(m_camera.GetDrawnY()) + offset));
            break;
        case 2:
            m_camera.SetDrawnZ(ClampToInt32(int64_t(m_camera.GetDrawnZ()) + offset));
            break;
        case 3:
            m_camera.SetDrawnYaw(int32_t((int64_t(m_camera.GetDrawnYaw()) + offset) & 2047));
            break;
        default:
            m_camera.SetDrawnPitch(
                int32_t(std::clamp<int64_t>(int64_t(m_camera.GetDrawnPitch()) + offset, MIN_PITCH, MAX_PITCH)));
            break;
        }
    }
    return saved;
}

void Client::RestoreCamera(const DrawnCamera& camera)
{
    m_camera.SetDrawnX(camera.m_x);
    m_camera.SetDrawnY(camera.m_y);
    m_camera.SetDrawnZ(camera.m_z);
    m_camera.SetDrawnPitch(camera.m_pitch);
    m_camera.SetDrawnYaw(camera.m_yaw);
}

void Client::DrawWorldView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rectIndex)
{
    const auto start = std::chrono::steady_clock::now();
    WorldViewState& view = m_drawing.GetWorldView();
    ++view.m_drawCount;
    CheckDestinationReached();
    AddEntitiesToScene();
    SetViewportShape(x, y, width, height, true);

    tidemark::Rasteriser3D* pRasteriser = m_pSoftwareRasteriser.get();
    if (pRasteriser != nullptr) {
        ApplyDrawSwitches(*pRasteriser);
        pRasteriser->PrepareFrame();
        pRasteriser->SetViewport(0, 0, view.m_viewportX, view.m_viewportY, view.m_viewportX + view.m_viewportWidth,
                                 view.m_viewportY + view.m_viewportHeight);
        pRasteriser->SetClipRect(x, y, ClampToInt32(int64_t(x) + width), ClampToInt32(int64_t(y) + height));
        pRasteriser->ApplyClipRect();
    }
    PlaceOrbitCamera(view.m_viewportHeight);
    view.m_topLevel = m_camera.GetServerDriven() != 0 ? GetTopLevelFromCamera() : GetTopLevelFromFocus();
    const DrawnCamera saved = ApplyCameraShake();
    if (m_pSoftwareSceneDrawer != nullptr) {
        PreparePicking(m_pSoftwareSceneDrawer->GetMousePick());
    }
    view.m_modelsUploaded = 0;
    view.m_modelsDrawn = 0;
    view.m_modelNanoseconds = 0;
    if (m_pSoftwareSceneDrawer != nullptr) {
        m_pSoftwareSceneDrawer->BeginFrame(m_cycle);
        m_pSoftwareSceneDrawer->GetModelDrawer().ResetStatistics();
    }
    if (pRasteriser != nullptr && m_pSoftwareSceneDrawer != nullptr && view.m_drawWorld) {
        const int32_t zoom = pRasteriser->GetZoom();
        pRasteriser->SetZoom(view.m_viewportZoom);
        const auto sceneStart = std::chrono::steady_clock::now();
        m_pWorld->Draw(*m_pSoftwareSceneDrawer, m_camera.GetDrawnX(), m_camera.GetDrawnY(), m_camera.GetDrawnZ(),
                       m_camera.GetDrawnPitch(), m_camera.GetDrawnYaw(), view.m_topLevel);
        view.m_modelNanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - sceneStart).count();
        const tidemark::ModelDrawer::Statistics& models = m_pSoftwareSceneDrawer->GetModelDrawer().GetStatistics();
        view.m_modelsUploaded = models.m_uploaded;
        view.m_modelsDrawn = models.m_drawnInScene;
        pRasteriser->SetZoom(zoom);
    }
    if (view.m_drawWorld) {
        if (const Player* pLocal = GetLocalPlayer().get()) {
            const int32_t tileX = std::clamp(pLocal->m_fineX >> 7, 0, WorldViewState::AREA_TILES - 1);
            const int32_t tileZ = std::clamp(pLocal->m_fineZ >> 7, 0, WorldViewState::AREA_TILES - 1);
            const int32_t tileIndex =
                std::clamp(GetCurrentLevel(), 0, 3) * TILES_PER_LEVEL + tileX * WorldViewState::AREA_TILES + tileZ;
            const uint64_t nowNs = uint64_t(
                std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count());
            UpdateSkyboxColour(tileIndex, nowNs);
            UpdateFog(tileIndex, nowNs);
        }
    }
    // What floats over the scene, in the order the scene drew it.
    DrawEntityOverlays(x, y, width, height, rectIndex);
    DrawTileHintArrow(x, y);
    // The animated textures move on by the cycles since the last frame.
    if (m_pTextureSet != nullptr && m_drawing.GetElapsedCycles() > 0) {
        m_pTextureSet->Animate(m_drawing.GetElapsedCycles());
    }
    if (GetLocalPlayer() != nullptr) {
        const int32_t worldX = GetMapBaseX() + (GetLocalPlayer()->m_fineX >> 7);
        const int32_t worldZ = GetMapBaseZ() + (GetLocalPlayer()->m_fineZ >> 7);
        view.m_clearChatOnLogout = IsChatClearingTile(worldX, worldZ) ? 1 : 0;
    }
    RestoreCamera(saved);
    if (view.m_loadingMessage) {
        const bool urgent = m_pArchiveLoader != nullptr && m_pArchiveLoader->IsUrgentInProgress();
        if (!urgent) {
            view.m_loadingMessage = false;
        } else if (tidemark::Pix2D* pSurface = GetInterfaceSurface()) {
            pSurface->FillRect(x, y, width, height, 0);
            DrawMessageBox("Loading - please wait.", false);
        }
    }
    view.m_lastDrawNanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace zun
