// Everything the world view draws over the finished scene in 2D: the
// interface components attached to players, NPCs, locations and piles,
// player names, head bars, head icons, hints, hitmarks and the overhead
// chat texts. Drawn into the interface canvas in the order the scene drew
// the entities, so that nearer entities' overlays cover farther ones'.

#include "libs/tidemark/etrendercore/KVRPixTarget.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "libs/tidemark/quorl3/dash3d/GroundObjects.h"
#include "libs/tidemark/quorl3/dash3d/Loc.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/Wall.h"
#include "libs/tidemark/quorl3/dash3d/WallDecor.h"
#include "libs/tidemark/quorl3/dash3d/GroundDecor.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace zun {

namespace {

// Fine positions outside this range are not projected.
constexpr int32_t OVERLAY_FINE_MIN = 128;
constexpr int32_t OVERLAY_FINE_MAX = 13056;
constexpr int64_t OVERLAY_NEAR_DEPTH = int64_t(50) << 16;
constexpr int32_t OVERLAY_MODE_MIDDLE = 0;
constexpr int32_t OVERLAY_MODE_TOP = 1;
constexpr int32_t OVERLAY_MODE_BOTTOM = 2;
// Graphics-defaults sprite items the overlays draw with (docs/entity-overlays.md).
constexpr int32_t OVERLAY_HEAD_ICONS_A = 3;
constexpr int32_t OVERLAY_HEAD_ICONS_B = 4;
constexpr int32_t OVERLAY_HINT_ICONS = 5;
// Client font slots: names, overhead texts, hitmarks without a font.
constexpr int32_t OVERLAY_NAME_FONT = 1;
constexpr int32_t OVERLAY_TEXT_FONT = 2;
constexpr int32_t OVERLAY_HITMARK_FONT = 0;
constexpr int32_t OVERLAY_TEXT_SCROLL_WIDTH = 100;
constexpr int32_t OVERLAY_TEXT_TIME = 150;
constexpr int32_t HITMARK_SLOT_DX[ClientEntity::HITMARK_SLOTS] = {0, 0, -15, 15};
constexpr int32_t HITMARK_SLOT_DY[ClientEntity::HITMARK_SLOTS] = {0, -20, -10, -10};

WarningChannel g_entityOverlayWarnings("entity-overlays");

int32_t OverlayClamp(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// value x target / source, rounded half away from zero; source 0 keeps it.
int32_t OverlayScaleRounded(int64_t value, int32_t target, int32_t source)
{
    if (source <= 0 || target <= 0) {
        return OverlayClamp(value);
    }
    const int64_t product = value * target;
    const int64_t half = source / 2;
    return OverlayClamp(product >= 0 ? (product + half) / source : -((-product + half) / source));
}

const tidemark::Sprite32* SpriteAt(const Client::SpriteItem& item, int32_t index)
{
    if (index < 0 || size_t(index) >= item.size()) {
        return nullptr;
    }
    return item[size_t(index)].get();
}

// The type's current variant: itself without variants, else the one the
// player's variables select (null: none).
vmk::shared_ptr<tidemark::NpcType> OverlayNpcVariant(const vmk::shared_ptr<tidemark::NpcType>& pType)
{
    if (pType == nullptr) {
        return nullptr;
    }
    return pType->multiNpcs.empty() ? pType : pType->GetMultiNpc();
}

vmk::shared_ptr<tidemark::HitmarkType> OverlayHitmarkVariant(int32_t id)
{
    const vmk::shared_ptr<tidemark::HitmarkType> pType = tidemark::HitmarkType::Get(id);
    if (pType == nullptr) {
        return nullptr;
    }
    return pType->multiHitmarks.empty() ? pType : tidemark::HitmarkType::GetMulti(*pType);
}

int32_t ModelSourceHeight(const vmk::shared_ptr<tidemark::ModelSource>& pModel)
{
    return pModel != nullptr ? pModel->m_height : 0;
}

// The text colour of index 6 to 11 at remaining time t (0 to 5 come from
// the client's table).
uint32_t AnimatedTextColour(int32_t colour, int32_t cycle, int32_t t)
{
    const bool firstHalf = cycle % 20 < 10;
    switch (colour) {
    case 6:
        return firstHalf ? 0xff0000u : 0xffff00u;
    case 7:
        return firstHalf ? 0x0000ffu : 0x00ffffu;
    case 8:
        return firstHalf ? 0x00b000u : 0x80ff80u;
    case 9:
        if (t >= 101) {
            return uint32_t(0xff0000 + (150 - t) * 0x500);
        }
        if (t >= 51) {
            return uint32_t(0xffff00 - (100 - t) * 0x50000);
        }
        if (t >= 1) {
            return uint32_t(0x00ff00 + (50 - t) * 5);
        }
        break;
    case 10:
        if (t >= 101) {
            return uint32_t(0xff0000 + (150 - t) * 5);
        }
        if (t >= 51) {
            return uint32_t(0xff00ff - (100 - t) * 0x50000);
        }
        if (t >= 1) {
            return uint32_t(0x0000ff + (50 - t) * 0x4fffb);
        }
        break;
    case 11:
        if (t >= 101) {
            return uint32_t(0xffffff - (150 - t) * 0x50005);
        }
        if (t >= 51) {
            return uint32_t(0x00ff00 + (100 - t) * 0x50005);
        }
        if (t >= 1) {
            return uint32_t(0xffffff - (50 - t) * 0x50000);
        }
        break;
    default:
        break;
    }
    return 0xffff00u;
}

} // namespace

// ---- Entity operations ----

const HeadBarUpdate* HeadBar::GetCurrentUpdate(int32_t cycle)
{
    // The latest update that has started is the one shown; those before it
    // are over, and it goes too once its display time is up.
    size_t current = m_updates.size();
    for (size_t i = 0; i < m_updates.size(); ++i) {
        if (m_updates[i].m_startCycle <= cycle) {
            current = i;
        }
    }
    if (current == m_updates.size()) {
        return nullptr;
    }
    m_updates.erase(m_updates.begin(), m_updates.begin() + ptrdiff_t(current));
    const HeadBarUpdate& update = m_updates.front();
    const int32_t display = m_pType != nullptr ? m_pType->showCycles : 70;
    if (int64_t(cycle) - update.m_startCycle > int64_t(update.m_duration) + display) {
        m_updates.erase(m_updates.begin());
        return nullptr;
    }
    return &update;
}

namespace {

bool HasCommonOverlays(const ClientEntity& entity, int32_t cycle, bool hinted)
{
    if (!entity.m_headBars.empty() || !entity.m_overlays.empty() || hinted || !entity.m_overheadText.empty()) {
        return true;
    }
    for (int32_t i = 0; i < ClientEntity::HITMARK_SLOTS; ++i) {
        if (entity.m_hitmarkEndCycle[i] > cycle) {
            return true;
        }
    }
    return false;
}

} // namespace

bool Player::HasOverlays(int32_t cycle, int32_t hintPlayerIndex) const
{
    return HasCommonOverlays(*this, cycle, hintPlayerIndex == m_index) || m_skullIcon != -1 || m_prayerIcon != -1;
}

bool NPC::HasOverlays(int32_t cycle, int32_t hintNpcIndex) const
{
    if (m_type == nullptr) {
        return false;
    }
    if (HasCommonOverlays(*this, cycle, hintNpcIndex == m_index)) {
        return true;
    }
    const vmk::shared_ptr<tidemark::NpcType> pVariant = OverlayNpcVariant(m_type);
    return pVariant != nullptr && pVariant->headIcon != -1;
}

// ---- The pass ----

bool Client::ProjectToView(int32_t level, int32_t fineX, int32_t fineZ, int32_t heightOffset)
{
    EntityOverlayState& state = m_drawing.GetOverlayDraw();
    state.m_projectedX = -1;
    state.m_projectedY = -1;
    if (fineX < OVERLAY_FINE_MIN || fineX > OVERLAY_FINE_MAX || fineZ < OVERLAY_FINE_MIN ||
        fineZ > OVERLAY_FINE_MAX) {
        return false;
    }
    const int64_t ground = m_services.m_pScene->GetGroundHeight(fineX, fineZ, level);
    const int64_t dy = ground - heightOffset - m_camera.GetDrawnY();
    const int64_t dx = int64_t(fineX) - m_camera.GetDrawnX();
    const int64_t dz = int64_t(fineZ) - m_camera.GetDrawnZ();
    const int32_t* pSin = tidemark::Trig::GetSinTable();
    const int32_t* pCos = tidemark::Trig::GetCosTable();
    const int32_t yaw = m_camera.GetDrawnYaw() & 2047;
    const int32_t pitch = m_camera.GetDrawnPitch() & 2047;
    // 64-bit sums: world distances times 16.16 factors overflow 32 bits.
    const int64_t z1 = (dz * pCos[yaw] - dx * pSin[yaw]) >> 16;
    const int64_t x1 = (dz * pSin[yaw] + dx * pCos[yaw]) >> 16;
    int64_t depth = int64_t(pSin[pitch]) * dy + int64_t(pCos[pitch]) * z1;
    if (depth < OVERLAY_NEAR_DEPTH) {
        return false;
    }
    const int64_t y1 = (int64_t(pCos[pitch]) * dy - int64_t(pSin[pitch]) * z1) >> 16;
    depth >>= 16;
    const WorldViewState& view = m_drawing.GetWorldView();
    // Screen position, then canvas units relative to the world view.
    const int64_t sx = x1 * view.m_viewportZoom / depth + view.m_viewportWidth / 2 + view.m_viewportX;
    const int64_t sy = y1 * view.m_viewportZoom / depth + view.m_viewportHeight / 2 + view.m_viewportY;
    int32_t cx = OverlayClamp(sx);
    int32_t cy = OverlayClamp(sy);
    if (m_pToolkit != nullptr) {
        const tidemark::KVRPixTarget& target = m_pToolkit->GetTarget();
        cx = OverlayScaleRounded(sx, target.GetCanvasWidth(), target.GetScreenWidth());
        cy = OverlayScaleRounded(sy, target.GetCanvasHeight(), target.GetScreenHeight());
    }
    state.m_projectedX = OverlayClamp(int64_t(cx) - state.m_viewX);
    state.m_projectedY = OverlayClamp(int64_t(cy) - state.m_viewY);
    return true;
}

namespace {

// The three anchors of a point at heights top, middle and bottom.
OverlayAnchors ProjectAnchors(Client& client, int32_t level, int32_t fineX, int32_t fineZ, int32_t top,
                              int32_t middle, int32_t bottom)
{
    OverlayAnchors anchors;
    const EntityOverlayState& state = client.GetOverlayDrawState();
    client.ProjectToView(level, fineX, fineZ, top);
    anchors.m_topX = state.m_projectedX;
    anchors.m_topY = state.m_projectedY;
    client.ProjectToView(level, fineX, fineZ, middle);
    anchors.m_middleX = state.m_projectedX;
    anchors.m_middleY = state.m_projectedY;
    client.ProjectToView(level, fineX, fineZ, bottom);
    anchors.m_bottomX = state.m_projectedX;
    anchors.m_bottomY = state.m_projectedY;
    return anchors;
}

void DrawEntityOverlayParts(Client& client, ClientEntity& entity, bool isPlayer, int32_t index, int32_t rectIndex)
{
    OverlayAnchors anchors = ProjectAnchors(client, client.GetCurrentLevel(), entity.m_fineX, entity.m_fineZ,
                                            entity.m_modelHeight + 15, entity.m_modelHeight / 2, -15);
    // A copy: drawing a component may run nothing that changes the set
    // today, but the walk must not depend on it.
    vmk::vector<int32_t>& slots = client.GetOverlayDrawState().m_slotScratch;
    slots.assign(entity.m_overlays.begin(), entity.m_overlays.end());
    client.DrawAttachedOverlays(slots, anchors, OVERLAY_MODE_BOTTOM, rectIndex);
    client.DrawAttachedOverlays(slots, anchors, OVERLAY_MODE_MIDDLE, rectIndex);
    client.DrawEntityOverheads(entity, anchors, isPlayer, index);
    client.DrawAttachedOverlays(slots, anchors, OVERLAY_MODE_TOP, rectIndex);
    client.DrawHitmarks(entity, anchors);
}

} // namespace

void GdmEntityOverlayPlayer(Client& client, int32_t playerIndex, int32_t rectIndex)
{
    Player* pPlayer = client.GetEntities().GetPlayer(uint32_t(playerIndex));
    if (pPlayer == nullptr) {
        g_entityOverlayWarnings.Warn("no player %d to draw overlays for", playerIndex);
        return;
    }
    DrawEntityOverlayParts(client, *pPlayer, true, playerIndex, rectIndex);
}

void GdmEntityOverlayNPC(Client& client, int32_t npcIndex, int32_t rectIndex)
{
    NPC* pNpc = client.GetNpc(uint32_t(npcIndex));
    if (pNpc == nullptr) {
        g_entityOverlayWarnings.Warn("no NPC %d to draw overlays for", npcIndex);
        return;
    }
    if (pNpc->m_type == nullptr) {
        g_entityOverlayWarnings.Warn("NPC %d has no type", npcIndex);
        return;
    }
    if (OverlayNpcVariant(pNpc->m_type) == nullptr) {
        return;
    }
    DrawEntityOverlayParts(client, *pNpc, false, npcIndex, rectIndex);
}

namespace {

void DrawHiddenWithOwner(Client& client, const vmk::vector<HiddenOverlayEntity>& hidden, int32_t owner,
                         int32_t rectIndex)
{
    for (const HiddenOverlayEntity& entry : hidden) {
        if (entry.m_owner != owner) {
            continue;
        }
        if (entry.m_isPlayer) {
            GdmEntityOverlayPlayer(client, entry.m_index, rectIndex);
        } else {
            GdmEntityOverlayNPC(client, entry.m_index, rectIndex);
        }
    }
}

} // namespace

void Client::DrawEntityOverlays(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rectIndex)
{
    if (m_pWorld != nullptr) {
        DrawEntityOverlaysFor(m_pWorld->GetDrawnTypecodes(), x, y, width, height, rectIndex);
    }
}

void Client::DrawEntityOverlaysFor(const vmk::vector<uint64_t>& drawn, int32_t x, int32_t y, int32_t width,
                                   int32_t height, int32_t rectIndex)
{
    EntityOverlayState& state = m_drawing.GetOverlayDraw();
    m_drawing.GetOverlayDrawOrder().clear();
    state.m_textCount = 0;
    state.m_hiddenWithPlayers.clear();
    state.m_hiddenWithNpcs.clear();
    // The world view's rectangle comes in screen units; overlays draw in
    // canvas units.
    state.m_viewX = x;
    state.m_viewY = y;
    state.m_viewWidth = width;
    state.m_viewHeight = height;
    if (m_pToolkit != nullptr) {
        const tidemark::KVRPixTarget& target = m_pToolkit->GetTarget();
        state.m_viewX = OverlayScaleRounded(x, target.GetCanvasWidth(), target.GetScreenWidth());
        state.m_viewY = OverlayScaleRounded(y, target.GetCanvasHeight(), target.GetScreenHeight());
        state.m_viewWidth = OverlayScaleRounded(width, target.GetCanvasWidth(), target.GetScreenWidth());
        state.m_viewHeight = OverlayScaleRounded(height, target.GetCanvasHeight(), target.GetScreenHeight());
    }
    if (GetInterfaceSurface() == nullptr) {
        return;
    }
    const HintArrowState& hint = state.m_hint;
    const int32_t hintPlayer = hint.m_type == HintArrowState::PLAYER ? hint.m_playerIndex : -1;
    const int32_t hintNpc = hint.m_type == HintArrowState::NPC ? hint.m_npcIndex : -1;

    // Entities standing behind another on the same tile centre are drawn
    // with their owner's overlays.
    const auto collect = [&state](const ClientEntity& entity, int32_t index, bool isPlayer) {
        const int32_t code = entity.m_sharedTileCode;
        const HiddenOverlayEntity entry{index, isPlayer, code >> 16};
        if ((code & 0xffff) != 0) {
            state.m_hiddenWithPlayers.push_back(entry);
        } else {
            state.m_hiddenWithNpcs.push_back(entry);
        }
    };
    if (m_pPlayerPositions != nullptr) {
        const ReceivePlayerPositions& positions = *m_pPlayerPositions;
        const int32_t* pList = positions.GetHighResolutionList();
        for (int32_t i = 0; i < positions.GetHighResolutionCount(); ++i) {
            const Player* pPlayer = m_entities.GetPlayer(uint32_t(pList[i]));
            if (pPlayer != nullptr && pPlayer->m_sharedTileCode != ClientEntity::SHARED_TILE_DRAWN &&
                pPlayer->HasOverlays(m_cycle, hintPlayer)) {
                collect(*pPlayer, pList[i], true);
            }
        }
    }
    for (int32_t position = 0; position < m_entities.GetNpcCount(); ++position) {
        const int32_t index = m_entities.GetNpcIndexAt(position);
        const NPC* pNpc = m_entities.GetNpc(uint32_t(index));
        if (pNpc != nullptr && pNpc->m_sharedTileCode != ClientEntity::SHARED_TILE_DRAWN &&
            pNpc->HasOverlays(m_cycle, hintNpc)) {
            collect(*pNpc, index, false);
        }
    }

    int32_t local = -1;
    int32_t priority = -1;
    const int32_t localIndex = GetLocalPlayerIndex();
    const int32_t priorityIndex = m_varpSettings.m_priorityPlayerIndex;
    for (const uint64_t typecode : drawn) {
        const int32_t id = tidemark::TypeCode::GetId(typecode);
        switch (tidemark::TypeCode::GetKind(typecode)) {
        case tidemark::TypeCode::KIND_PLAYER: {
            const Player* pPlayer = m_entities.GetPlayer(uint32_t(id));
            if (pPlayer == nullptr) {
                break;
            }
            if (pPlayer->m_sharedTileCode == ClientEntity::SHARED_TILE_DRAWN) {
                DrawHiddenWithOwner(*this, state.m_hiddenWithPlayers, id, rectIndex);
            }
            if (!pPlayer->HasOverlays(m_cycle, hintPlayer)) {
                break;
            }
            if (id == priorityIndex) {
                priority = id;
            } else if (id == localIndex) {
                local = id;
            } else {
                GdmEntityOverlayPlayer(*this, id, rectIndex);
            }
            break;
        }
        case tidemark::TypeCode::KIND_NPC: {
            const NPC* pNpc = m_entities.GetNpc(uint32_t(id));
            if (pNpc == nullptr) {
                break;
            }
            if (pNpc->m_sharedTileCode == ClientEntity::SHARED_TILE_DRAWN) {
                DrawHiddenWithOwner(*this, state.m_hiddenWithNpcs, id, rectIndex);
            }
            if (pNpc->HasOverlays(m_cycle, hintNpc)) {
                GdmEntityOverlayNPC(*this, id, rectIndex);
            }
            break;
        }
        case tidemark::TypeCode::KIND_LOC:
            DrawLocOverlays(tidemark::TypeCode::GetLevel(typecode), tidemark::TypeCode::GetX(typecode),
                            tidemark::TypeCode::GetZ(typecode), tidemark::TypeCode::GetLayer(typecode), rectIndex);
            break;
        case 4:
            // A square's own code: its ground-object pile.
            DrawGroundObjOverlays(tidemark::TypeCode::GetLevel(typecode), tidemark::TypeCode::GetX(typecode),
                                  tidemark::TypeCode::GetZ(typecode), rectIndex);
            break;
        default:
            break;
        }
    }
    // The local player's and then the priority player's overlays lie on top.
    if (local >= 0) {
        GdmEntityOverlayPlayer(*this, local, rectIndex);
    }
    if (priority >= 0) {
        GdmEntityOverlayPlayer(*this, priority, rectIndex);
    }
    DrawOverheadTexts();
}

void Client::DrawLocOverlays(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t rectIndex)
{
    if (m_drawing.GetEntityOverlays() == nullptr || layer < 0 || layer > 3) {
        return;
    }
    const game::Coord coord{level, x, z};
    if (!m_drawing.GetEntityOverlays()->HasOverlaysAt(coord)) {
        return;
    }
    const TileOverlays* pTile = m_drawing.GetEntityOverlays()->GetTile(coord);
    if (pTile == nullptr || pTile->m_maps[layer].empty()) {
        return;
    }
    int32_t fineX = 0;
    int32_t fineZ = 0;
    int32_t height = 0;
    bool found = false;
    const tidemark::World& world = *m_pWorld;
    switch (layer) {
    case 0:
        if (const vmk::shared_ptr<tidemark::Wall> pWall = world.GetWall(level, x, z)) {
            fineX = pWall->m_x;
            fineZ = pWall->m_z;
            height = std::max(ModelSourceHeight(pWall->m_modelA), ModelSourceHeight(pWall->m_modelB));
            found = true;
        }
        break;
    case 1:
        if (const vmk::shared_ptr<tidemark::WallDecor> pDecor = world.GetDecor(level, x, z)) {
            fineX = pDecor->m_x;
            fineZ = pDecor->m_z;
            height = std::max(ModelSourceHeight(pDecor->m_modelA), ModelSourceHeight(pDecor->m_modelB));
            found = true;
        }
        break;
    case 2:
        if (const vmk::shared_ptr<tidemark::Loc> pLoc = world.GetLoc(level, x, z)) {
            fineX = pLoc->m_x;
            fineZ = pLoc->m_z;
            height = ModelSourceHeight(pLoc->m_model);
            found = true;
        }
        break;
    default:
        if (const vmk::shared_ptr<tidemark::GroundDecor> pDecor = world.GetGroundDecor(level, x, z)) {
            fineX = pDecor->m_x;
            fineZ = pDecor->m_z;
            height = ModelSourceHeight(pDecor->m_model);
            found = true;
        }
        break;
    }
    if (!found) {
        return;
    }
    OverlayAnchors anchors = ProjectAnchors(*this, level, fineX, fineZ, height + 15, height / 2, 0);
    vmk::vector<int32_t>& slots = m_drawing.GetOverlayDraw().m_slotScratch;
    slots.clear();
    for (const auto& [key, slot] : pTile->m_maps[layer]) {
        slots.push_back(slot);
    }
    for (const int32_t slot : slots) {
        DrawOverlayComponent(slot, anchors, -1, rectIndex);
    }
}

void Client::DrawGroundObjOverlays(int32_t level, int32_t x, int32_t z, int32_t rectIndex)
{
    if (m_drawing.GetEntityOverlays() == nullptr) {
        return;
    }
    const game::Coord coord{level, x, z};
    if (!m_drawing.GetEntityOverlays()->HasOverlaysAt(coord)) {
        return;
    }
    const TileOverlays* pTile = m_drawing.GetEntityOverlays()->GetTile(coord);
    if (pTile == nullptr || pTile->m_maps[EntityOverlays::TILE_MAP].empty()) {
        return;
    }
    int32_t height = 0;
    if (const vmk::shared_ptr<tidemark::GroundObjects> pPile = m_pWorld->GetGroundObjects(level, x, z)) {
        height = std::max({ModelSourceHeight(pPile->m_model1), ModelSourceHeight(pPile->m_model2),
                           ModelSourceHeight(pPile->m_model3)});
    }
    OverlayAnchors anchors =
        ProjectAnchors(*this, level, x * 128 + 64, z * 128 + 64, height + 15, height / 2, 0);
    vmk::vector<int32_t>& slots = m_drawing.GetOverlayDraw().m_slotScratch;
    slots.clear();
    for (const auto& [key, slot] : pTile->m_maps[EntityOverlays::TILE_MAP]) {
        slots.push_back(slot);
    }
    for (const int32_t slot : slots) {
        DrawOverlayComponent(slot, anchors, -1, rectIndex);
    }
}

void Client::DrawAttachedOverlays(const vmk::vector<int32_t>& slots, OverlayAnchors& anchors, int32_t mode,
                                  int32_t rectIndex)
{
    for (const int32_t slot : slots) {
        DrawOverlayComponent(slot, anchors, mode, rectIndex);
    }
}

void Client::DrawOverlayComponent(int32_t slot, OverlayAnchors& anchors, int32_t mode, int32_t rectIndex)
{
    if (m_drawing.GetEntityOverlays() == nullptr || !m_drawing.GetEntityOverlays()->IsValid(slot)) {
        return;
    }
    const OverlaySlot* pSlot = m_drawing.GetEntityOverlays()->GetSlot(slot);
    if (pSlot == nullptr || pSlot->m_components.empty() || pSlot->m_components.front() == nullptr) {
        g_entityOverlayWarnings.Warn("overlay slot %d has no component", slot);
        return;
    }
    const vmk::shared_ptr<IfType>& pComponent = pSlot->m_components.front();
    IfType& c = *pComponent;
    if (mode >= 0 && c.m_overlayAnchorMode != mode) {
        return;
    }
    const EntityOverlayState& state = m_drawing.GetOverlayDraw();
    ResolveComponentSize(pComponent, state.m_viewWidth, state.m_viewHeight, false, false);
    const int32_t width = c.m_resolvedWidth;
    const int32_t height = c.m_resolvedHeight;
    switch (c.m_overlayAnchorMode) {
    case OVERLAY_MODE_MIDDLE:
        c.m_x = OverlayClamp(int64_t(anchors.m_middleX) - width / 2);
        c.m_y = OverlayClamp(int64_t(anchors.m_middleY) - height / 2);
        break;
    case OVERLAY_MODE_TOP:
        anchors.m_topY = OverlayClamp(int64_t(anchors.m_topY) - height);
        c.m_x = OverlayClamp(int64_t(anchors.m_topX) - width / 2);
        c.m_y = anchors.m_topY;
        break;
    case OVERLAY_MODE_BOTTOM:
        c.m_x = OverlayClamp(int64_t(anchors.m_bottomX) - width / 2);
        c.m_y = anchors.m_bottomY;
        anchors.m_bottomY = OverlayClamp(int64_t(anchors.m_bottomY) + height);
        break;
    default:
        // Other modes keep the position the scripts gave.
        break;
    }
    ResolveComponentPosition(c, state.m_viewWidth, state.m_viewHeight);
    if (c.m_type == tidemark::IfTypes::LAYER) {
        LayoutComponentChildren(pSlot->m_components, c, false);
    }
    const int32_t right = OverlayClamp(int64_t(state.m_viewX) + state.m_viewWidth);
    const int32_t bottom = OverlayClamp(int64_t(state.m_viewY) + state.m_viewHeight);
    DrawInterface(pSlot->m_components, -1, state.m_viewX, state.m_viewY, right, bottom, state.m_viewX,
                  state.m_viewY, rectIndex);
    m_drawing.GetOverlayDrawOrder().push_back(slot);
}

void Client::DrawEntityOverheads(ClientEntity& entity, OverlayAnchors& anchors, bool isPlayer, int32_t index)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr) {
        return;
    }
    EntityOverlayState& state = m_drawing.GetOverlayDraw();
    const int32_t ox = state.m_viewX;
    const int32_t oy = state.m_viewY;
    const int32_t viewRight = OverlayClamp(int64_t(ox) + state.m_viewWidth);
    const int32_t viewBottom = OverlayClamp(int64_t(oy) + state.m_viewHeight);
    pSurface->SetClip(ox, oy, viewRight, viewBottom);
    const int32_t textX = anchors.m_topX;
    const int32_t textY = anchors.m_topY;
    Player* pPlayer = isPlayer ? static_cast<Player*>(&entity) : nullptr;

    int32_t nameReserve = 0;
    if (pPlayer != nullptr && pPlayer->m_lastPlacedCycle == m_cycle && IsPlayerNameShown(*pPlayer) &&
        m_drawing.GetFont(OVERLAY_NAME_FONT) != nullptr) {
        m_drawing.GetFont(OVERLAY_NAME_FONT)->DrawStringCentre(pPlayer->m_displayName, ox + anchors.m_topX,
                                                      oy + anchors.m_topY - 9, 0xffffff, 0, *pSurface);
        nameReserve = -18;
    }
    anchors.m_topY += 2;

    // Head bars, front first.
    bool barDrawn = false;
    for (auto it = entity.m_headBars.begin(); it != entity.m_headBars.end();) {
        HeadBar* pBar = it->get();
        const HeadBarUpdate* pUpdate = pBar != nullptr ? pBar->GetCurrentUpdate(m_cycle) : nullptr;
        if (pBar != nullptr && pUpdate != nullptr && pBar->GetType() != nullptr) {
            const tidemark::HeadbarType& type = *pBar->GetType();
            // The plain bars (no sprites set) look nothing up.
            const vmk::shared_ptr<tidemark::Sprite32> pFront =
                type.frontSprite >= 0 ? type.GetFrontSprite() : nullptr;
            const vmk::shared_ptr<tidemark::Sprite32> pBack = type.backSprite >= 0 ? type.GetBackSprite() : nullptr;
            const bool sprites = pFront != nullptr && pBack != nullptr;
            int32_t pad = 0;
            int32_t inner = type.width;
            if (sprites) {
                pad = 2 * type.fillInset < pFront->GetWidth() ? type.fillInset : 0;
                inner = pFront->GetWidth() - 2 * pad;
            }
            const int64_t elapsed = int64_t(m_cycle) - pUpdate->m_startCycle;
            int32_t fill = type.GetFillWidth(pUpdate->m_endFill, inner);
            int32_t alpha = 255;
            if (elapsed < pUpdate->m_duration) {
                const int32_t startFill = type.GetFillWidth(pUpdate->m_startFill, inner);
                fill = OverlayClamp(startFill + elapsed * (int64_t(fill) - startFill) / pUpdate->m_duration);
            } else {
                alpha = tidemark::FadeAlpha(int64_t(pUpdate->m_duration) + type.showCycles - elapsed,
                                            type.showCycles, type.fadeStart);
            }
            if (fill <= 0 && pUpdate->m_endFill >= 1) {
                fill = 1;
            }
            if (sprites) {
                const int32_t oldTop = anchors.m_topY;
                anchors.m_topY -= pBack->GetHeight();
                const int32_t left = anchors.m_topX - inner / 2 - pad;
                const int32_t clipRight = left + fill + (fill == inner ? 2 * pad : pad);
                const int32_t sx = ox + left;
                const int32_t sy = oy + anchors.m_topY;
                if (alpha > 254) {
                    pSurface->DrawSprite(*pBack, sx, sy);
                } else {
                    pSurface->DrawSpriteAlpha(*pBack, sx, sy, alpha);
                }
                pSurface->IntersectClip(sx, sy, ox + clipRight, oy + oldTop);
                if (alpha > 254) {
                    pSurface->DrawSprite(*pFront, sx, sy);
                } else {
                    pSurface->DrawSpriteAlpha(*pFront, sx, sy, alpha);
                }
                pSurface->SetClip(ox, oy, viewRight, viewBottom);
            } else {
                anchors.m_topY -= 5;
                if (anchors.m_topX >= 0) {
                    const int32_t left = ox + anchors.m_topX - inner / 2;
                    pSurface->FillRect(left, oy + anchors.m_topY, fill, 5, 0x00ff00);
                    pSurface->FillRect(left + fill, oy + anchors.m_topY, inner - fill, 5, 0xff0000);
                }
            }
            anchors.m_topY -= 2;
            barDrawn = true;
        }
        if (pBar == nullptr || pBar->GetUpdates().empty()) {
            it = entity.m_headBars.erase(it);
        } else {
            ++it;
        }
    }
    if (!barDrawn) {
        anchors.m_topY -= 7;
    }
    anchors.m_topY += nameReserve;

    const HintArrowState& hint = state.m_hint;
    const Client::SpriteItem& hintIcons = GetDefaultsSprite(OVERLAY_HINT_ICONS);
    if (pPlayer != nullptr) {
        if (!pPlayer->m_hidden) {
            const tidemark::Sprite32* pIconA =
                SpriteAt(GetDefaultsSprite(OVERLAY_HEAD_ICONS_A), pPlayer->m_skullIcon);
            if (pIconA != nullptr && anchors.m_topX >= 0) {
                anchors.m_topY -= pIconA->GetHeight();
                pSurface->DrawSprite(*pIconA, ox + anchors.m_topX - 12, oy + anchors.m_topY);
            }
            const tidemark::Sprite32* pIconB =
                SpriteAt(GetDefaultsSprite(OVERLAY_HEAD_ICONS_B), pPlayer->m_prayerIcon);
            if (pIconB != nullptr && anchors.m_topX >= 0) {
                anchors.m_topY -= pIconB->GetHeight();
                pSurface->DrawSprite(*pIconB, ox + anchors.m_topX - 12, oy + anchors.m_topY);
            }
            const tidemark::Sprite32* pHint = SpriteAt(hintIcons, 1);
            if (hint.m_type == HintArrowState::PLAYER && hint.m_playerIndex == index && anchors.m_topX >= 0 &&
                pHint != nullptr) {
                anchors.m_topY -= pHint->GetHeight();
                pSurface->DrawSprite(*pHint, ox + anchors.m_topX - 12, oy + anchors.m_topY);
            }
        }
    } else {
        const NPC& npc = static_cast<const NPC&>(entity);
        const vmk::shared_ptr<tidemark::NpcType> pVariant = OverlayNpcVariant(npc.m_type);
        if (pVariant != nullptr && pVariant->headIcon != -1 && anchors.m_topX >= 0) {
            if (const tidemark::Sprite32* pIcon = SpriteAt(GetDefaultsSprite(OVERLAY_HEAD_ICONS_B),
                                                           pVariant->headIcon)) {
                anchors.m_topY -= 25;
                pSurface->DrawSprite(*pIcon, ox + anchors.m_topX - 12, oy + anchors.m_topY);
            }
        }
        const tidemark::Sprite32* pHint = SpriteAt(hintIcons, 0);
        if (hint.m_type == HintArrowState::NPC && hint.m_npcIndex == index && anchors.m_topX >= 0 &&
            m_cycle % 20 <= 9 && pHint != nullptr) {
            anchors.m_topY -= 23;
            pSurface->DrawSprite(*pHint, ox + anchors.m_topX - 12, oy + anchors.m_topY);
        }
    }

    // The overhead text waits in a slot for the end of the pass.
    if (entity.m_overheadText.empty()) {
        return;
    }
    bool shown = false;
    int32_t colour = 0;
    int32_t effect = 0;
    if (pPlayer != nullptr) {
        colour = pPlayer->m_chatColour;
        effect = pPlayer->m_chatEffect;
        const int32_t mode = GetChatFilter(0);
        if (pPlayer->m_hidden || pPlayer->m_chatAutoFlag) {
            shown = false;
        } else if (mode == 4) {
            shown = textX >= 0;
        } else if (pPlayer->m_chatFiltered) {
            shown = false;
        } else if (mode == 0 || mode == 3) {
            shown = textX >= 0;
        } else if (mode == 1) {
            shown = textX >= 0 && IsOverheadFriend(*pPlayer);
        }
    } else {
        shown = textX >= 0;
    }
    if (!shown || state.m_textCount >= EntityOverlayState::MAX_OVERHEAD_TEXTS) {
        return;
    }
    const tidemark::PixFont* pFont = m_drawing.GetFont(OVERLAY_TEXT_FONT).get();
    OverheadTextSlot& slot = state.m_texts[size_t(state.m_textCount++)];
    slot.m_x = textX;
    slot.m_y = textY;
    slot.m_halfWidth = pFont != nullptr ? pFont->StringWidth(entity.m_overheadText) / 2 : 0;
    slot.m_lineHeight = pFont != nullptr ? pFont->GetHeight() : 0;
    slot.m_colour = colour;
    slot.m_effect = effect;
    slot.m_remaining = entity.m_overheadTextCycles;
    slot.m_pText = &entity.m_overheadText;
}

bool Client::IsOverheadFriend(Player& player)
{
    if (player.m_friendStatus == Player::MARK_UNKNOWN) {
        const tidemark::PlayerName name(player.m_displayName, m_chat.GetNameMode());
        const tidemark::FriendEntry* pFriend =
            player.m_hasName ? m_chat.GetSocialLists().GetFriendList().FindFriend(name) : nullptr;
        player.m_friendStatus = pFriend != nullptr && pFriend->m_world >= 1 ? Player::MARK_YES : Player::MARK_NO;
    }
    return player.m_friendStatus == Player::MARK_YES;
}

void Client::DrawHitmarks(ClientEntity& entity, const OverlayAnchors& anchors)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr || anchors.m_middleX < 0) {
        return;
    }
    const EntityOverlayState& state = m_drawing.GetOverlayDraw();
    for (int32_t i = 0; i < ClientEntity::HITMARK_SLOTS; ++i) {
        const int32_t typeId = entity.m_hitmarkType[i];
        const int32_t endCycle = entity.m_hitmarkEndCycle[i];
        if (typeId < 0 && endCycle < 0) {
            continue;
        }
        if (endCycle <= m_cycle) {
            continue;
        }
        if (typeId < 0) {
            entity.m_hitmarkEndCycle[i] = -1;
            continue;
        }
        const vmk::shared_ptr<tidemark::HitmarkType> pMark = OverlayHitmarkVariant(typeId);
        if (pMark == nullptr) {
            entity.m_hitmarkEndCycle[i] = -1;
            continue;
        }
        const tidemark::HitmarkType& mark = *pMark;
        const int32_t duration = std::max(mark.showCycles, 1);
        if (int64_t(endCycle) - duration > m_cycle) {
            continue;
        }
        const int32_t remaining = endCycle - m_cycle;
        // A second mark drawn beside the first.
        vmk::shared_ptr<tidemark::HitmarkType> pSecond;
        if (entity.m_hitmarkType2[i] >= 0) {
            pSecond = OverlayHitmarkVariant(entity.m_hitmarkType2[i]);
        }
        struct Part {
            const tidemark::HitmarkType* m_pType;
            vmk::string m_text;
            vmk::shared_ptr<tidemark::Sprite32> m_icon, m_left, m_middle, m_right;
            vmk::shared_ptr<tidemark::PixFont> m_font;
            int32_t m_textWidth;
            int32_t m_repeats;
            int32_t m_width;
        };
        Part parts[2];
        int32_t count = 0;
        int32_t total = 0;
        const tidemark::HitmarkType* const types[2] = {&mark, pSecond.get()};
        const int32_t values[2] = {entity.m_hitmarkValue[i], entity.m_hitmarkValue2[i]};
        for (int32_t k = 0; k < 2; ++k) {
            if (types[k] == nullptr) {
                continue;
            }
            Part& part = parts[count++];
            part.m_pType = types[k];
            part.m_text = types[k]->FormatValue(values[k]);
            // Most marks use few of their sprites and no font of their own:
            // an unset field is no lookup.
            const tidemark::HitmarkType& type = *types[k];
            if (type.iconSprite >= 0) {
                part.m_icon = type.GetIconSprite();
            }
            if (type.leftSprite >= 0) {
                part.m_left = type.GetLeftSprite();
            }
            if (type.middleSprite >= 0) {
                part.m_middle = type.GetMiddleSprite();
            }
            if (type.rightSprite >= 0) {
                part.m_right = type.GetRightSprite();
            }
            if (type.fontId != -1) {
                part.m_font = type.GetFont();
            }
            if (part.m_font == nullptr) {
                part.m_font = m_drawing.GetFont(OVERLAY_HITMARK_FONT);
            }
            part.m_textWidth = part.m_font != nullptr ? part.m_font->StringWidth(part.m_text) : 0;
            const int32_t middleWidth = part.m_middle != nullptr ? part.m_middle->GetWidth() : 0;
            part.m_repeats = 0;
            if (middleWidth >= 1) {
                part.m_repeats =
                    part.m_left != nullptr || part.m_right != nullptr ? part.m_textWidth / middleWidth + 1 : 1;
            }
            const int32_t run = middleWidth >= 1 ? part.m_repeats * middleWidth : part.m_textWidth;
            part.m_width = (part.m_icon != nullptr ? part.m_icon->GetWidth() + 2 : 0) +
                           (part.m_left != nullptr ? part.m_left->GetWidth() : 0) + run +
                           (part.m_right != nullptr ? part.m_right->GetWidth() : 0);
            total += part.m_width + (count > 1 ? 2 : 0);
        }
        const int32_t alpha = mark.fadeStart < 0 ? 256 : mark.GetAlpha(remaining);
        const bool opaque = mark.fadeStart < 0 || alpha > 254;
        int64_t x = int64_t(state.m_viewX) + anchors.m_middleX + HITMARK_SLOT_DX[i] + mark.scrollX - total / 2 -
                    int64_t(remaining) * mark.scrollX / duration;
        const int64_t spriteY = int64_t(state.m_viewY) - 12 + anchors.m_middleY + HITMARK_SLOT_DY[i] +
                                int64_t(remaining) * mark.scrollY / duration - mark.scrollY;
        const auto drawSprite = [&](const tidemark::Sprite32& sprite, int64_t sx) {
            if (opaque) {
                pSurface->DrawSprite(sprite, OverlayClamp(sx), OverlayClamp(spriteY));
            } else {
                pSurface->DrawSpriteAlpha(sprite, OverlayClamp(sx), OverlayClamp(spriteY), alpha);
            }
        };
        for (int32_t k = 0; k < count; ++k) {
            const Part& part = parts[k];
            if (k > 0) {
                x += 2;
            }
            if (part.m_icon != nullptr) {
                drawSprite(*part.m_icon, x);
                x += part.m_icon->GetWidth() + 2;
            }
            if (part.m_left != nullptr) {
                drawSprite(*part.m_left, x);
                x += part.m_left->GetWidth();
            }
            int64_t run = part.m_textWidth;
            if (part.m_middle != nullptr && part.m_middle->GetWidth() >= 1) {
                run = int64_t(part.m_repeats) * part.m_middle->GetWidth();
                for (int32_t r = 0; r < part.m_repeats; ++r) {
                    drawSprite(*part.m_middle, x + int64_t(r) * part.m_middle->GetWidth());
                }
            }
            if (part.m_font != nullptr) {
                const int32_t tx = OverlayClamp(x + (run - part.m_textWidth) / 2);
                const int32_t ty = OverlayClamp(spriteY + 15 + part.m_pType->textOffsetY);
                const uint32_t colour = uint32_t(part.m_pType->textColour) & 0xffffffu;
                if (opaque) {
                    part.m_font->DrawString(part.m_text, tx, ty, colour, -1, *pSurface);
                } else {
                    part.m_font->DrawStringAlpha(part.m_text, tx, ty, colour, alpha, *pSurface);
                }
            }
            x += run;
            if (part.m_right != nullptr) {
                drawSprite(*part.m_right, x);
                x += part.m_right->GetWidth();
            }
        }
    }
}

void Client::DrawOverheadTexts()
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    const tidemark::PixFont* pFont = m_drawing.GetFont(OVERLAY_TEXT_FONT).get();
    EntityOverlayState& state = m_drawing.GetOverlayDraw();
    if (pSurface == nullptr || pFont == nullptr) {
        return;
    }
    const int32_t ox = state.m_viewX;
    const int32_t oy = state.m_viewY;
    const int32_t viewRight = OverlayClamp(int64_t(ox) + state.m_viewWidth);
    const int32_t viewBottom = OverlayClamp(int64_t(oy) + state.m_viewHeight);
    for (int32_t i = 0; i < state.m_textCount; ++i) {
        OverheadTextSlot& text = state.m_texts[size_t(i)];
        // Lift the text above every earlier one it overlaps, until none does.
        for (bool moved = i > 0; moved;) {
            moved = false;
            for (int32_t j = 0; j < i; ++j) {
                const OverheadTextSlot& other = state.m_texts[size_t(j)];
                const int32_t top = other.m_y - other.m_lineHeight;
                if (top < text.m_y + 2 && text.m_y - text.m_lineHeight < other.m_y + 2 &&
                    text.m_x - text.m_halfWidth < other.m_x + other.m_halfWidth &&
                    other.m_x - other.m_halfWidth < text.m_x + text.m_halfWidth && top < text.m_y) {
                    text.m_y = top;
                    moved = true;
                }
            }
        }
        state.m_projectedX = text.m_x;
        state.m_projectedY = text.m_y;
        const vmk::string& s = *text.m_pText;
        const int32_t tx = ox + text.m_x;
        const int32_t ty = oy + text.m_y;
        if (m_varpSettings.m_overheadTextEffects != 0) {
            pFont->DrawStringCentre(s, tx, ty, 0xffff00, 0, *pSurface);
            continue;
        }
        const int32_t t = text.m_remaining;
        const uint32_t colour = text.m_colour >= 0 && text.m_colour < 6
                                    ? state.m_textColours[size_t(text.m_colour)]
                                    : AnimatedTextColour(text.m_colour, m_cycle, t);
        switch (text.m_effect) {
        case 1:
            pFont->DrawStringWave(s, tx - pFont->StringWidth(s) / 2, ty, colour, 0, m_cycle, *pSurface);
            break;
        case 2:
            pFont->DrawStringWave2(s, tx - pFont->StringWidth(s) / 2, ty, colour, 0, m_cycle, *pSurface);
            break;
        case 3:
            pFont->DrawStringShake(s, tx - pFont->StringWidth(s) / 2, ty, colour, 0, m_cycle,
                                   std::clamp(OVERLAY_TEXT_TIME - t, 0, 64), *pSurface);
            break;
        case 4: {
            const int32_t half = OVERLAY_TEXT_SCROLL_WIDTH / 2;
            pSurface->SetClip(tx - half, oy, tx + half, viewBottom);
            pSurface->IntersectClip(ox, oy, viewRight, viewBottom);
            const int64_t width = pFont->StringWidth(s);
            const int64_t left = int64_t(tx) + half -
                                 (width + OVERLAY_TEXT_SCROLL_WIDTH) * (OVERLAY_TEXT_TIME - t) / OVERLAY_TEXT_TIME;
            pFont->DrawString(s, OverlayClamp(left), ty, colour, 0, *pSurface);
            pSurface->SetClip(ox, oy, viewRight, viewBottom);
            break;
        }
        case 5: {
            pSurface->SetClip(ox, ty - text.m_lineHeight - 1, viewRight, ty + 5);
            pSurface->IntersectClip(ox, oy, viewRight, viewBottom);
            const int32_t d = t > 125 ? 125 - t : t < 25 ? 25 - t : 0;
            pFont->DrawStringCentre(s, tx, ty + d, colour, 0, *pSurface);
            pSurface->SetClip(ox, oy, viewRight, viewBottom);
            break;
        }
        default:
            pFont->DrawStringCentre(s, tx, ty, colour, 0, *pSurface);
            break;
        }
    }
}

void Client::DrawTileHintArrow(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
    EntityOverlayState& state = m_drawing.GetOverlayDraw();
    const HintArrowState& hint = state.m_hint;
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    const tidemark::Sprite32* pIcon = SpriteAt(GetDefaultsSprite(OVERLAY_HINT_ICONS), 0);
    if (hint.m_type != HintArrowState::TILE || pSurface == nullptr || pIcon == nullptr) {
        return;
    }
    const int64_t fineX = (int64_t(hint.m_tileX) - GetMapBaseX()) * 128 + hint.m_offsetX;
    const int64_t fineZ = (int64_t(hint.m_tileZ) - GetMapBaseZ()) * 128 + hint.m_offsetZ;
    if (!ProjectToView(GetCurrentLevel(), OverlayClamp(fineX), OverlayClamp(fineZ),
                       OverlayClamp(int64_t(hint.m_height) * 2))) {
        return;
    }
    if (state.m_projectedX >= 0 && m_cycle % 20 <= 9) {
        pSurface->DrawSprite(*pIcon, state.m_viewX + state.m_projectedX - 12, state.m_viewY + state.m_projectedY - 28);
    }
}

} // namespace zun
