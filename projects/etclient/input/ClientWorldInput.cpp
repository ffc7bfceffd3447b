// Input that lands on the world: the interfaces drawn over entities (the
// world view's overlays), taps and zoom on the minimap, and the walk click
// on the scene.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/chat/FriendsChat.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>

namespace zun {

namespace {

constexpr int32_t WORLD_TRIGGER_WALK = 47;
constexpr int32_t WORLD_TRIGGER_HOVER = 48;
constexpr int32_t WORLD_TRIGGER_BUDGET = 500000;
constexpr int32_t KEY_RUN = 82;
constexpr int32_t KEY_RUN_MORE = 81;
constexpr int32_t MIN_MINIMAP_ZOOM = 2;
constexpr int32_t MAX_MINIMAP_ZOOM = 8;
// Bytes the walk message always carries at these places.
constexpr uint8_t WALK_CONSTANT_A = 57;
constexpr uint8_t WALK_CONSTANT_B = 89;
constexpr uint8_t WALK_TRAILER = 63;
constexpr uint8_t WALK_PAYLOAD_LENGTH = 18;
constexpr uint8_t WORLD_CLICK_PAYLOAD_LENGTH = 5;

bool IsWorldConnected(tidemark::ServerConnection* pConnection)
{
    return pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED;
}

// 0 walks, 1 runs (key 82), 2 runs more (keys 82 and 81): sent as 128 - m.
uint8_t RunModifierByte(const tidemark::TouchInputController& touch)
{
    int32_t modifier = 0;
    if (touch.m_keyHeld[KEY_RUN] != 0) {
        modifier = touch.m_keyHeld[KEY_RUN_MORE] != 0 ? 2 : 1;
    }
    return uint8_t(128 - modifier);
}

} // namespace

void Client::UpdateWorldViewInput(int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom,
                                  int32_t offsetX, int32_t offsetY)
{
    EntityOverlays& overlays = GetEntityOverlays();
    GameTickService& tick = *m_services.m_pGameTick;
    // Each slot handled in this pass carries the pass's stamp, so that a
    // slot drawn twice, or drawn and then met in the slot walk, takes its
    // input once (scripts fill up to MAX_SLOTS slots: no search per slot).
    EntityOverlayState& state = m_drawing.GetOverlayDraw();
    if (state.m_inputStamps.size() < size_t(overlays.GetSlotCount())) {
        state.m_inputStamps.resize(size_t(overlays.GetSlotCount()), 0);
    }
    if (++state.m_inputPass == 0) {
        std::fill(state.m_inputStamps.begin(), state.m_inputStamps.end(), 0);
        state.m_inputPass = 1;
    }
    const uint32_t pass = state.m_inputPass;
    // The topmost overlay (drawn last) takes the input first.
    const vmk::vector<int32_t>& drawOrder = m_drawing.GetOverlayDrawOrder();
    for (auto it = drawOrder.rbegin(); it != drawOrder.rend(); ++it) {
        const int32_t slot = *it;
        if (!overlays.IsValid(slot) || size_t(slot) >= state.m_inputStamps.size()) {
            continue;
        }
        const OverlaySlot* pSlot = overlays.GetSlot(slot);
        if (pSlot == nullptr || pSlot->m_components.empty() || state.m_inputStamps[size_t(slot)] == pass) {
            continue;
        }
        state.m_inputStamps[size_t(slot)] = pass;
        tick.UpdateComponentListInput(*this, pSlot->m_components, -1, clipLeft, clipTop, clipRight, clipBottom,
                                      offsetX, offsetY);
    }
    // Then the overlays the world view did not draw last frame, in slot
    // order. A hook queued here runs later, so the walk's pool stays put.
    overlays.ForEachActive([&](int32_t slot, const OverlaySlot& record) {
        if (record.m_components.empty() ||
            (size_t(slot) < state.m_inputStamps.size() && state.m_inputStamps[size_t(slot)] == pass)) {
            return;
        }
        tick.UpdateComponentListInput(*this, record.m_components, -1, clipLeft, clipTop, clipRight, clipBottom,
                                      offsetX, offsetY);
    });
}

void Client::UpdateMinimapInput(const vmk::shared_ptr<IfType>& pMinimap, int32_t x, int32_t y, bool pointerInside)
{
    if (m_minimap.GetState() != 0 && m_minimap.GetState() != 3) {
        return;
    }
    tidemark::TouchInputController& touch = m_touchInput;
    const bool tapEnded = touch.m_state == tidemark::TouchInputController::STATE_TAP ||
                          touch.m_state == tidemark::TouchInputController::STATE_MENU_ACTED;
    if (tapEnded && pMinimap != nullptr && (m_pMinimenu == nullptr || !m_pMinimenu->IsOpen())) {
        WalkToMinimapPoint(*pMinimap, m_touchHost.m_pointerX - x, m_touchHost.m_pointerY - y);
    }

    if (!pointerInside) {
        m_minimap.SetHover(nullptr);
        return;
    }
    m_minimap.SetHover(pMinimap);
    if (m_switches.m_minimapZoomEnabled == 0) {
        return;
    }
    // The interface input's amounts: the wheel decides; the minimap pinch
    // only when the wheel did not move.
    const ComponentInputState& input = m_componentInput;
    const int32_t amount = input.m_scrollAmount != 0 ? input.m_scrollAmount : input.m_secondScrollAmount;
    const int32_t step = amount < 0 ? 1 : amount > 0 ? -1 : 0;
    const int32_t zoom = std::clamp(m_minimap.GetScale() + step, MIN_MINIMAP_ZOOM, MAX_MINIMAP_ZOOM);
    if (zoom == m_minimap.GetScale()) {
        return;
    }
    // Resizes and draws the image again at once.
    SetMinimapScale(zoom);
}

void Client::WalkToMinimapPoint(const IfType& minimap, int32_t dx, int32_t dy)
{
    bool missing = false;
    const vmk::shared_ptr<tidemark::GraphicMask> pMask = IfType::GetGraphicMask(minimap, true, &missing);
    if (pMask == nullptr) {
        return;
    }
    const tidemark::GraphicMask& mask = *pMask;
    const int32_t rows = int32_t(std::min(mask.m_rowStarts.size(), mask.m_rowWidths.size()));
    if (dy < 0 || dy >= rows) {
        return;
    }
    const int32_t first = mask.m_rowStarts[size_t(dy)];
    if (dx < first || int64_t(dx) > int64_t(first) + mask.m_rowWidths[size_t(dy)]) {
        return;
    }
    const vmk::shared_ptr<Player>& pPlayer = GetLocalPlayer();
    if (pPlayer == nullptr) {
        return;
    }
    const int32_t centredX = dx - mask.m_width / 2;
    const int32_t centredY = dy - mask.m_height / 2;
    const int32_t yaw = m_camera.GetDrawnYaw() & 2047;
    const int64_t sine = tidemark::Trig::GetSinTable()[yaw];
    const int64_t cosine = tidemark::Trig::GetCosTable()[yaw];
    const float scale = 4.0f / float(m_minimap.GetScale());
    const int64_t alongZ = (cosine * centredY - sine * centredX) >> 11;
    const int64_t alongX = (sine * centredY + cosine * centredX) >> 11;
    const int32_t tileZ = int32_t((int64_t(pPlayer->m_fineZ) - int64_t(scale * float(alongZ))) >> 7);
    const int32_t tileX = int32_t((int64_t(scale * float(alongX)) + pPlayer->m_fineX) >> 7);

    tidemark::ServerConnection* const pConnection = GetServerConnection();
    if (IsWorldConnected(pConnection)) {
        tidemark::ClientMessage message =
            tidemark::ClientMessage::Create(CLIENT_MESSAGE_MINIMAP_WALK, pConnection->GetOutboundCipher());
        message.p.PutUInt8(WALK_PAYLOAD_LENGTH);
        message.p.PutUInt16(uint16_t(GetMapBaseZ() + tileZ));
        message.p.PutUInt8(RunModifierByte(m_touchInput));
        message.p.PutUInt16Add(uint32_t(GetMapBaseX() + tileX) & 0xFFFF);
        message.p.PutUInt8(uint8_t(centredX));
        message.p.PutUInt8(uint8_t(centredY));
        message.p.PutUInt16(uint16_t(m_camera.GetDrawnYaw()));
        message.p.PutUInt8(WALK_CONSTANT_A);
        message.p.PutUInt8(0);
        message.p.PutUInt8(0);
        message.p.PutUInt8(WALK_CONSTANT_B);
        message.p.PutUInt16(uint16_t(pPlayer->m_fineX));
        message.p.PutUInt16(uint16_t(pPlayer->m_fineZ));
        message.p.PutUInt8(WALK_TRAILER);
        pConnection->Send(message);
    }
    RunWalkTrigger(tileX, tileZ);
    m_touchInput.SetState(tidemark::TouchInputController::STATE_RELEASED);
}

void Client::RunWalkTrigger(int32_t tileX, int32_t tileZ)
{
    // Once per tile: tapping the same tile again walks but runs no trigger.
    if (tileX == m_minimenuActions.m_lastTriggerX && tileZ == m_minimenuActions.m_lastTriggerZ) {
        return;
    }
    m_minimenuActions.m_lastTriggerX = tileX;
    m_minimenuActions.m_lastTriggerZ = tileZ;
    if (m_pScripts == nullptr) {
        return;
    }
    ScriptRunnerImpl& runner = m_pScripts->GetRunner();
    runner.SetActivePlayer(GetLocalPlayerIndex());
    runner.SetActiveTile(GetCurrentLevel(), GetMapBaseX() + tileX, GetMapBaseZ() + tileZ);
    runner.RunTriggerScript(WORLD_TRIGGER_WALK, -1, -1, WORLD_TRIGGER_BUDGET);
}

void Client::UpdateWorldClick()
{
    if (!tidemark::World::IsClickResolved()) {
        return;
    }
    const int32_t tileX = tidemark::World::GetClickedX();
    const int32_t tileZ = tidemark::World::GetClickedZ();
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    if (IsWorldConnected(pConnection)) {
        tidemark::ClientMessage message =
            tidemark::ClientMessage::Create(CLIENT_MESSAGE_WORLD_CLICK, pConnection->GetOutboundCipher());
        message.p.PutUInt8(WORLD_CLICK_PAYLOAD_LENGTH);
        message.p.PutUInt16(uint16_t(GetMapBaseZ() + tileZ));
        message.p.PutUInt8(RunModifierByte(m_touchInput));
        message.p.PutUInt16Add(uint32_t(GetMapBaseX() + tileX) & 0xFFFF);
        pConnection->Send(message);
    }
    tidemark::World::ClearClick();
    if (m_pMinimenu != nullptr) {
        m_pMinimenu->ShowClickCross(m_touchHost.m_pointerX, m_touchHost.m_pointerY, false);
    }
    RunWalkTrigger(tileX, tileZ);
}

void Client::UpdateHoveredTile()
{
    const int32_t level = m_input.GetHoveredTileLevel();
    const int32_t tileX = m_input.GetHoveredTileX();
    const int32_t tileZ = m_input.GetHoveredTileZ();
    if (level < 0 || level >= ClientConstants::LEVEL_COUNT ||
        uint32_t(tileX) >= uint32_t(ClientConstants::BUILD_AREA_SIZE) ||
        uint32_t(tileZ) >= uint32_t(ClientConstants::BUILD_AREA_SIZE)) {
        return;
    }
    const int32_t x = GetMapBaseX() + tileX;
    const int32_t z = GetMapBaseZ() + tileZ;
    // On a bridge the render level differs from the hovered one, so the
    // trigger runs on every tick the pointer rests there.
    if (x == m_input.GetLastHoveredX() && z == m_input.GetLastHoveredZ() &&
        level == m_input.GetLastHoveredRenderLevel()) {
        return;
    }
    const int32_t renderLevel = ClientBuild::GetRenderLevel(level, tileX, tileZ);
    if (m_pScripts != nullptr) {
        ScriptRunnerImpl& runner = m_pScripts->GetRunner();
        runner.SetActivePlayer(GetLocalPlayerIndex());
        runner.SetActiveTile(renderLevel, x, z);
        runner.RunTriggerScript(WORLD_TRIGGER_HOVER, -1, -1, WORLD_TRIGGER_BUDGET);
    }
    m_input.SetLastHoveredX(x);
    m_input.SetLastHoveredZ(z);
    m_input.SetLastHoveredRenderLevel(renderLevel);
}

void Client::RefreshFriendsChatMarks()
{
    ClientChat& chat = m_chat;
    if (!chat.IsFriendsChatChanged()) {
        return;
    }
    if (FriendsChat* pChannel = chat.GetFriendsChat()) {
        pChannel->SortMembers([](const FriendsChatMember& a, const FriendsChatMember& b) {
            return FriendsChatMember::CompareByName(a, b) < 0;
        });
    }
    for (const auto& pPlayer : m_entities.GetPlayers()) {
        if (pPlayer != nullptr) {
            pPlayer->m_friendsChatStatus = Player::MARK_UNKNOWN;
        }
    }
    chat.ClearFriendsChatChanged();
}

} // namespace zun
