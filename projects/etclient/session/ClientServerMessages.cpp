// The dispatch of the running game's server messages, and the in-game
// tick's part that feeds it. Every kind has its place in the switch below;
// the kinds whose subjects are not built yet are taken and ignored there,
// one case each, so that their handlers go in where the case stands.
// The rule for bad data is in docs/server-messages.md.

#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "libs/vmk/FatalError.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/input/PointerInputAdapter.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/ClientEntity.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/state/ClientVarValues.h"

#include <cstdio>
#include <optional>

namespace zun {

namespace {

// The handlers of the state-keeping kinds answer null, or why they dropped
// the message: the one warning goes out here.
void Refuse(int32_t kind, const tidemark::CheckedPacket& payload, const char* reason)
{
    if (reason != nullptr) {
        WarnBadServerMessage(kind, payload, reason);
    }
}

} // namespace

void ClientStages::UpdateGame(Client& client)
{
    client.UpdateGame();
}

void Client::UpdateGame()
{
    // The developer console's harderror asks for exactly this.
    if (m_debugFlags.IsHardErrorRaised()) {
        m_debugFlags.SetHardErrorRaised(false);
        ZUN_FATAL_ERROR("Hard error unhandled");
    }
    m_session.TickCountdowns();
    // Saved at the start, so that a tick that leaves the game saves too.
    if (GetClientVars() != nullptr) {
        GetClientVars()->SaveIfDue();
    }
    if (m_session.IsConnectionLost()) {
        m_session.SetConnectionLost(false);
        OnConnectionLost();
        return;
    }
    m_chat.GetSocialLists().ShowLoginNotices();
    // A message that ends the session stops the tick's messages; so does one
    // that took the client out of the game in another way (an unknown kind
    // logs out), or the next call would take the closing connection for a
    // lost one.
    for (int32_t i = 0; i < MAX_SERVER_MESSAGES_PER_TICK && m_state == CLIENT_STATE_GAME; ++i) {
        if (!HandleServerMessage()) {
            break;
        }
    }
    // A message that took the client out of the game ends the tick, and the
    // pass runs no catch-up tick after it.
    if (m_state != CLIENT_STATE_GAME) {
        ResetLoadingPace();
        return;
    }
    GameTickService& tick = *m_services.m_pGameTick;
    ++m_cycle;

    TakeInput();
    tick.UpdateHoveredTile(*this);

    // The periodic client messages.
    SendTimingReport();
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    GameInputMessages& messages = m_input.GetInputMessages();
    int64_t lastInputTimeMs = m_input.GetLastInputTimeMs();
    messages.SendPointerTrail(m_touchInput, pConnection, lastInputTimeMs);
    m_input.SetLastInputTimeMs(lastInputTimeMs);
    const int32_t canvasWidth = m_pToolkit != nullptr ? m_pToolkit->GetCanvasWidth() : UINT16_MAX;
    const int32_t canvasHeight = m_pToolkit != nullptr ? m_pToolkit->GetCanvasHeight() : UINT16_MAX;
    messages.SendClick(m_touchInput, pConnection, canvasWidth, canvasHeight);
    messages.SendTypedKeys(m_touchInput, pConnection, NowMs());
    messages.SendCameraAngle(m_touchInput, pConnection, m_camera.GetPitch(), m_camera.GetYaw());
    tick.RefreshFriendsChatMarks(*this);
    if (GetCurrentLevel() != m_minimap.GetLevel() || m_minimap.IsDirty()) {
        m_minimap.SetLevel(GetCurrentLevel());
        BuildMinimap(GetCurrentLevel());
        m_minimap.SetDirty(false);
    }

    // The world.
    if (m_state == CLIENT_STATE_GAME) {
        UpdateLocChanges();
        UpdateSoundEffects();
        UpdatePlayerMovement();
        UpdateNpcs();
        UpdateOverheadTextTimers();
        m_drawing.SetElapsedCycles(m_drawing.GetElapsedCycles() + 1);
    }

    // Interface input, then what it left to do; the camera last.
    UpdateInterfaceInput();
    // The minimenu runs the queued action and takes this tick's entries;
    // then the world map, the touch step, the item drag and drop and the
    // walk click.
    UpdateMinimenu();
    tick.UpdateWorldMap(*this);
    tick.UpdateComponentDrag(*this);
    UpdateTouchCamera();
    UpdateDragAndDrop();
    tick.UpdateWorldClick(*this);
    UpdateHoverRedraws();
    UpdateCameraStep();
    m_interfaceUpdates.CountTick();
    SendIdleLogout();
}

void Client::UpdatePlayerMovement()
{
    const ReceivePlayerPositions& positions = *m_pPlayerPositions;
    m_entities.UpdatePlayerMovement(positions.GetHighResolutionList(), positions.GetHighResolutionCount());
}

void Client::UpdateOverheadTextTimers()
{
    const auto countDown = [](ClientEntity& entity) {
        if (entity.m_overheadTextCycles > 0 && --entity.m_overheadTextCycles == 0) {
            entity.m_overheadText.clear();
        }
    };
    for (const auto& pPlayer : m_entities.GetPlayers()) {
        if (pPlayer != nullptr) {
            countDown(*pPlayer);
        }
    }
    for (int32_t i = 0; i < m_entities.GetNpcCount(); ++i) {
        if (NPC* pNpc = m_entities.GetNpc(uint32_t(m_entities.GetNpcIndexAt(i)))) {
            countDown(*pNpc);
        }
    }
}

void Client::SendIdleLogout()
{
    // The remaining time is worked out in 64 bits: a 32-bit difference of
    // the millisecond clock turns over after 24.8 days up.
    if (m_input.GetLastInputTimeMs() < 0 || GetIdleTimeRemaining() > 0) {
        return;
    }
    m_session.SetLogoutCountdown(LOGOUT_COUNTDOWN_TICKS);
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_IDLE_LOGOUT, pConnection->GetOutboundCipher());
    pConnection->Send(message);
}

bool Client::HandleServerMessage()
{
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    if (pConnection == nullptr || !pConnection->Receive(m_session.GetServerMessage())) {
        if (pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED) {
            return false;
        }
        OnConnectionLost();
        return false;
    }
    m_session.SetLastServerMessageTime(NowMs());
    m_timingReport.MarkServerMessage();
    const bool going = ApplyServerMessage(m_session.GetServerMessage());
    // The position of a bit read is the connection's business no more.
    m_session.GetServerMessage().p.EndBitAccess();
    return going;
}

void Client::OnConnectionLost()
{
    const int64_t now = NowMs();
    if (m_session.GetLogoutCountdown() > 0 || now - m_session.GetLastLogicPassMs() > RECONNECT_WINDOW_MS) {
        Logout();
        return;
    }
    if (m_state == CLIENT_STATE_RECONNECT) {
        return;
    }
    if (m_state == CLIENT_STATE_LOADING) {
        m_loading.SetStep(0);
    }
    m_session.SetReconnectStartMs(now);
    if (m_state == CLIENT_STATE_MAP_BUILD) {
        ResetMapBuildProgress();
    }
    UnloadTitleAssets();
    m_timingReport.StopIdleTimer();
    m_timingReport.Start(ConnectionTimingReport::REASON_RECONNECT);
    m_state = CLIENT_STATE_RECONNECT;
}

void Client::SendTimingReport()
{
    if (!m_timingReport.IsPending()) {
        return;
    }
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        // Dropped: taking the message would step the outgoing cipher for a
        // message the server never sees.
        m_timingReport.ClearPending();
        return;
    }
    std::optional<tidemark::ClientMessage> message = m_timingReport.TakeMessage(pConnection->GetOutboundCipher());
    pConnection->Send(*message);
}

void Client::ResetMapBuildProgress()
{
    m_loading.SetMapBuildPhase(0);
    m_loading.SetMapBuildRemaining1(0);
    m_loading.SetMapBuildMaximum1(1);
    m_loading.SetMapBuildRemaining2(0);
    m_loading.SetMapBuildMaximum2(1);
}

void Client::SetServerConnection(vmk::unique_ptr<tidemark::ServerConnection> pConnection)
{
    if (GetServerConnection() != nullptr) {
        GetServerConnection()->Shutdown();
    }
    m_session.SetConnection(std::move(pConnection));
}

bool Client::ApplyServerMessage(tidemark::ServerMessage& message)
{
    using K = ServerMessageKind;
    tidemark::CheckedPacket& p = message.p;
    const int32_t kind = message.m_kind;
    if (kind < 0 || kind >= tidemark::ServerProt::NUM_PROT_IDS) {
        // The connection's reader never hands such a kind on: a second guard.
        char text[64];
        snprintf(text, sizeof(text), "Unrecognized packet type: %d", kind);
        if (tidemark::g_errorReportEnabled.load(std::memory_order_relaxed)) {
            const tidemark::ErrorReportInfo info = tidemark::GetErrorReportInfo();
            if (!info.m_codebase.empty()) {
                tidemark::ReportClientError(info, text, nullptr);
            }
        }
        Logout();
        return true;
    }
    switch (static_cast<K>(kind)) {
    // ---- Session, system and trading messages ----
    case K::IgnoredText:
        HandleIgnoredText(p);
        break;
    case K::NoOp15:
    case K::NoOp72:
        // Nothing the client uses; the payload is not read.
        break;
    case K::Ping:
        HandlePing(p);
        break;
    case K::UpdateIdentityBlock:
        HandleUpdateIdentityBlock(p);
        break;
    case K::Logout:
        Logout();
        return false;
    case K::LogoutWithReason:
        return HandleLogoutWithReason(p);
    case K::SwitchWorld:
        return HandleSwitchWorld(p);
    case K::SetRebootTimer:
        HandleSetRebootTimer(p);
        break;
    case K::OpenWebAddress:
        HandleOpenWebAddress(p);
        break;
    case K::UpdateStockMarketSlot:
        HandleUpdateStockMarketSlot(p);
        break;
    case K::UpdateStockMarketList:
        HandleUpdateStockMarketList(p);
        break;

    // ---- Region rebuilds ----
    case K::RebuildRegion:
        RebuildRegion(false, p);
        break;
    case K::RebuildRegionInstanced:
        RebuildRegion(true, p);
        break;

    // ---- Not handled yet: each kind is taken and ignored in its own case
    // until its subject's handler replaces the break. ----

    // Interfaces: the mounts, then the component properties.
    case K::IfCloseSub:
        Refuse(kind, p, m_interfaceMounts.HandleIfCloseSub(p));
        break;
    case K::IfSetEvents:
        Refuse(kind, p, m_interfaceMounts.HandleIfSetEvents(p));
        break;
    case K::IfOpenTop:
        Refuse(kind, p, m_interfaceMounts.HandleIfOpenTop(p));
        break;
    case K::RunClientScript:
        Refuse(kind, p, m_interfaceMounts.HandleRunClientScript(p));
        break;
    case K::IfOpenSub:
        Refuse(kind, p, m_interfaceMounts.HandleIfOpenSub(p));
        break;
    case K::IfMoveSub:
        Refuse(kind, p, m_interfaceMounts.HandleIfMoveSub(p));
        break;
    case K::IfResync:
        Refuse(kind, p, m_interfaceMounts.HandleIfResync(p));
        break;
    case K::IfRefreshHooks:
        Refuse(kind, p, m_interfaceMounts.HandleIfRefreshHooks());
        break;
    case K::IfSetModel:
        Refuse(kind, p, HandleIfSetModel(p));
        break;
    case K::IfSetText:
        Refuse(kind, p, HandleIfSetText(p));
        break;
    case K::IfSetColour:
        Refuse(kind, p, HandleIfSetColour(p));
        break;
    case K::IfSetObject:
        Refuse(kind, p, HandleIfSetObject(p));
        break;
    case K::IfSetNpcHead:
        Refuse(kind, p, HandleIfSetNpcHead(p));
        break;
    case K::IfSetPlayerHead:
        Refuse(kind, p, HandleIfSetPlayerHead(p));
        break;
    case K::IfSetAngle:
        Refuse(kind, p, HandleIfSetAngle(p));
        break;
    case K::IfSetModelRotation:
        Refuse(kind, p, HandleIfSetModelRotation(p));
        break;
    case K::IfClearInv:
        Refuse(kind, p, HandleIfClearInv(p));
        break;
    case K::IfSetAnim:
        Refuse(kind, p, HandleIfSetAnim(p));
        break;
    case K::IfSetHidden:
        Refuse(kind, p, HandleIfSetHidden(p));
        break;
    case K::IfSetPosition:
        Refuse(kind, p, HandleIfSetPosition(p));
        break;
    case K::IfSetScrollPos:
        Refuse(kind, p, HandleIfSetScrollPos(p));
        break;

    // Player variables, inventories, stats and server variables.
    case K::ResetVarps:
        Refuse(kind, p, HandleResetVarps());
        break;
    case K::UpdateInvFull:
        Refuse(kind, p, HandleUpdateInvFull(p));
        break;
    case K::DeleteInv:
        Refuse(kind, p, HandleDeleteInv(p));
        break;
    case K::UpdateStat:
        Refuse(kind, p, HandleUpdateStat(p));
        break;
    case K::UpdateMiscShort:
        Refuse(kind, p, HandleUpdateMiscShort(p));
        break;
    case K::UpdateMiscByte:
        Refuse(kind, p, HandleUpdateMiscByte(p));
        break;
    case K::UpdateInvPartial:
        Refuse(kind, p, HandleUpdateInvPartial(p));
        break;
    case K::VarpLarge:
        Refuse(kind, p, HandleVarpLarge(p));
        break;
    case K::VarpSmall:
        Refuse(kind, p, HandleVarpSmall(p));
        break;
    case K::SyncVarps:
        Refuse(kind, p, HandleSyncVarps());
        break;
    case K::ClearVarValues:
        Refuse(kind, p, HandleClearVarValues());
        break;
    case K::InitVarValues:
        Refuse(kind, p, HandleInitVarValues());
        break;
    case K::SetVarValue:
        Refuse(kind, p, HandleSetVarValue(p));
        break;

    // Chat, friends and ignore lists.
    case K::UpdateIgnoreList:
        HandleUpdateIgnoreList(p);
        break;
    case K::ClanChannelSystemMessage:
        Refuse(kind, p, HandleClanChannelSystemMessage(p));
        break;
    case K::PrivateMessage:
        Refuse(kind, p, HandlePrivateMessage(p));
        break;
    case K::FriendsChatMessage:
        Refuse(kind, p, HandleFriendsChatMessage(p));
        break;
    case K::GameMessage:
        Refuse(kind, p, HandleGameMessage(p));
        break;
    case K::ClanChannelMessage:
        Refuse(kind, p, HandleClanChannelMessage(p));
        break;
    case K::SetFriendListState:
        HandleSetFriendListState();
        break;
    case K::SetPlayerOption:
        Refuse(kind, p, HandleSetPlayerOption(p));
        break;
    case K::SetChatFilters:
        Refuse(kind, p, HandleSetChatFilters(p));
        break;
    case K::SetChatFilter2:
        Refuse(kind, p, HandleSetChatFilter2(p));
        break;
    case K::PrivateMessageEcho:
        Refuse(kind, p, HandlePrivateMessageEcho(p));
        break;
    case K::UpdateFriendList:
        HandleUpdateFriendList(p);
        break;

    // Friends chat.
    case K::FriendsChatMemberUpdate:
        Refuse(kind, p, HandleFriendsChatMemberUpdate(p));
        break;
    case K::FriendsChatChannel:
        Refuse(kind, p, HandleFriendsChatChannel(p));
        break;

    // Clans.
    case K::ClanSettingsFull:
        Refuse(kind, p, HandleClanSettingsFull(p));
        break;
    case K::ClanSettingsDelta:
        Refuse(kind, p, HandleClanSettingsDelta(p));
        break;
    case K::ClanChannelDelta:
        Refuse(kind, p, HandleClanChannelDelta(p));
        break;
    case K::ClanChannelFull:
        Refuse(kind, p, HandleClanChannelFull(p));
        break;

    // Zone messages.
    case K::ZonePlayerLoc:
    case K::ZoneObjCount:
    case K::ZoneSpotAnim:
    case K::ZoneAreaSound:
    case K::ZoneLocDel:
    case K::ZoneObjDel:
    case K::ZoneLocAnim:
    case K::ZoneObjAdd:
    case K::ZoneLocAdd:
    case K::ZoneProjectile:
        Refuse(kind, p, DecodeZoneMessage(GetZoneMessageNumber(kind), p));
        break;

    // The world: zone base, entities, markers, absolute-tile effects.
    case K::ZoneClear:
        Refuse(kind, p, HandleZoneClear(p));
        break;
    case K::ResetAnims:
        HandleResetAnims();
        break;
    case K::SetZoneBase:
        Refuse(kind, p, HandleSetZoneBase(p));
        break;
    case K::SetTargetMarker:
        Refuse(kind, p, HandleSetTargetMarker(p));
        break;
    case K::SetMapFlag:
        Refuse(kind, p, HandleSetMapFlag(p));
        break;
    case K::ZoneBatch:
        HandleZoneBatch(p);
        break;
    case K::LocAnimAt:
        Refuse(kind, p, HandleLocAnimAt(p));
        break;
    case K::NpcAnim:
        Refuse(kind, p, HandleNpcAnim(p));
        break;
    case K::SpotAnimAt:
        Refuse(kind, p, HandleSpotAnimAt(p));
        break;
    case K::NpcSpotAnim:
        Refuse(kind, p, HandleNpcSpotAnim(p));
        break;
    case K::PlayerSpotAnim:
        Refuse(kind, p, HandlePlayerSpotAnim(p));
        break;
    case K::ProjectileAt:
        Refuse(kind, p, HandleProjectileAt(p));
        break;

    // Player and NPC updates.
    case K::PlayerInfo:
        // As the NPC kinds: a refused message has ended the connection.
        HandlePlayerInfo(p);
        break;
    case K::NpcInfoSmall:
    case K::NpcInfoLargeExt:
    case K::NpcInfoLarge:
    case K::NpcInfoSmallExt:
        // A message the client cannot follow has warned and ended the
        // connection: the client reconnects.
        HandleNpcInfo(kind, p);
        break;

    // Camera and minimap.
    case K::SetMinimapState:
        Refuse(kind, p, HandleSetMinimapState(p));
        break;
    case K::SetCameraFocusToken:
        Refuse(kind, p, HandleSetCameraFocusToken(p));
        break;
    case K::CamMoveTo:
        Refuse(kind, p, HandleCamMoveTo(p));
        break;
    case K::CamLookAt:
        Refuse(kind, p, HandleCamLookAt(p));
        break;
    case K::CamReset:
        Refuse(kind, p, HandleCamReset());
        break;
    case K::SetCameraFocusMode:
        Refuse(kind, p, HandleSetCameraFocusMode(p));
        break;
    case K::CamShake:
        Refuse(kind, p, HandleCamShake(p));
        break;
    case K::CamSetSpeeds:
        Refuse(kind, p, HandleCamSetSpeeds(p));
        break;

    // Music and sound.
    case K::PlayJingle:
        Refuse(kind, p, HandlePlayJingle(p));
        break;
    case K::PlaySong:
        Refuse(kind, p, HandlePlaySong(p));
        break;
    case K::PlaySoundEffect:
        Refuse(kind, p, HandlePlaySoundEffect(p));
        break;
    }
    return true;
}

} // namespace zun
