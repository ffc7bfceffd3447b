#pragma once
// What the client targets share to run fast without carrying one input's
// state into the next. A client is built once for the run: its tile, entity
// and slot tables take milliseconds to build and free, many times an input's
// own work. Before each input the target brings it back to a fresh game
// session (what a login starts from), so that every input meets the same
// client and a saved input reproduces its failure alone.
//
// The fixed tables (43,264 tile lists, 32,768 NPC slots, 2,048 player slots)
// are not walked element by element, which under the coverage hooks and the
// address checks would cost most of a millisecond per input: a run of zero
// bytes holds only empty lists and null slots, and the harness finds those
// runs itself at memory speed; only blocks with something in them are
// walked.

#include "libs/bytepacking/Packet.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/state/ChatHistory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zun::fuzz {

// Whether `size` bytes (a multiple of 8, 8-aligned) are all zero. The
// harness's own look at the client's memory: without the hooks and checks,
// which are for the code under test.
__attribute__((no_sanitize("address", "undefined", "coverage"))) inline bool IsAllZero(const void* pStart,
                                                                                      size_t size)
{
    const unsigned char* const pBytes = static_cast<const unsigned char*>(pStart);
    uint64_t any = 0;
    for (size_t at = 0; at < size; at += sizeof(uint64_t)) {
        uint64_t word;
        __builtin_memcpy(&word, pBytes + at, sizeof word);
        any |= word;
    }
    return any == 0;
}

// Whether two objects hold the same bytes: an object of plain arrays and
// buffer pointers that matches its fresh copy is in the fresh state.
template <typename T>
bool IsSameBytes(const T& object, const T& fresh)
{
    return memcmp(static_cast<const void*>(&object), static_cast<const void*>(&fresh), sizeof(T)) == 0;
}

// Calls `visit` on each element of the table that may not be in its default
// state (an empty list, a null pointer: all zero bytes); the visit must
// leave the element so.
template <typename T, typename Visit>
void ForEachSetElement(T* pFirst, size_t count, Visit visit)
{
    static_assert(sizeof(T) % sizeof(uint64_t) == 0 && alignof(T) >= alignof(uint64_t));
    constexpr size_t PER_BLOCK = 1024 / sizeof(T);
    for (size_t start = 0; start < count; start += PER_BLOCK) {
        const size_t n = std::min(PER_BLOCK, count - start);
        if (!IsAllZero(pFirst + start, n * sizeof(T))) {
            for (size_t i = start; i < start + n; ++i) {
                visit(pFirst[i]);
            }
        }
    }
}

// Empties every tile's ground-object list, giving its storage back.
inline void ClearGroundObjects(Client& client)
{
    ForEachSetElement(&client.GetGroundObjList(0, 0, 0),
                      size_t(Client::LEVEL_COUNT) * Client::BUILD_AREA_SIZE * Client::BUILD_AREA_SIZE,
                      [](GroundObjList& list) { list = GroundObjList(); });
}

// Empties the player and NPC slots (their overlays freed), as a login does.
inline void ClearEntities(Client& client)
{
    client.GetEntities().ClearPlayers();
    client.GetEntities().ClearNpcs();
    client.GetEntities().SetLocalPlayerIndex(-1);
}

// The player positions as a new client holds them (with the appearance
// context the client gave them).
inline void ResetPlayerPositions(Client& client)
{
    static const ReceivePlayerPositions* s_pFresh = new ReceivePlayerPositions;
    ReceivePlayerPositions& positions = client.GetPlayerPositions();
    if (IsSameBytes(positions, *s_pFresh)) {
        return;
    }
    const PlayerAppearance::DecodeContext context = positions.GetAppearanceContext();
    std::destroy_at(&positions);
    std::construct_at(&positions);
    positions.SetAppearanceContext(context);
}

// Back to a normal region at the build area's origin: an instanced rebuild
// leaves its zone templates, which only a normal rebuild sets aside.
inline void LeaveInstancedRegion(Client& client)
{
    if (!client.IsRegionInstanced()) {
        return;
    }
    // Centre zone (1, 1): the one map square 0, 0, with its key.
    Packet payload(6 + 16);
    payload.PutUInt16LEAdd(1);
    payload.PutUInt16LEAdd(1);
    payload.PutUInt16(1);
    for (int i = 0; i < 4; ++i) {
        payload.PutInt32(0);
    }
    CheckedPacket region(payload.GetData(), payload.GetPos());
    client.GetBuildArea().ForgetLastRebuild();
    client.RebuildRegion(false, region);
    if (client.IsRegionInstanced()) {
        abort(); // the harness's own rebuild was refused
    }
}

// Chat, the friend and ignore lists, the friends chat and the clans.
inline void ResetChat(Client& client)
{
    client.GetChat().Reset();
    for (int32_t slot = 0; slot <= Client::CLAN_SLOT_COUNT; ++slot) {
        client.GetClans().GetSettings()[size_t(slot)] = nullptr;
        client.GetClans().GetChannels()[size_t(slot)] = nullptr;
    }
    client.GetClans().SetStamp(0);
    client.GetClans().SetChannelStamp(0);
    client.GetClans().SetChanged(false);
}

// The build area, the entities in it and what the zone and world messages
// put there.
inline void ResetWorld(Client& client)
{
    LeaveInstancedRegion(client);
    client.GetEntities().Reset();
    ClearGroundObjects(client);
    // The tile overlays come from scripts and the collision maps from the
    // map build, which no target runs; the messages only ever reset them.
    ResetPlayerPositions(client);
    client.GetRegionSquares().clear();
    client.GetBuildArea().SetMapBase(0, 0);
    client.SetCurrentLevel(0);
    client.GetBuildArea().ForgetLastRebuild();
    client.GetSession().SetLoggingOut(false);
    client.SetCycle(0);
    client.GetBuildArea().SetZone(0, 0);
    client.GetBuildArea().GetLocChanges().clear();
    // The zone messages' area sounds.
    client.GetSound().GetSoundEffects().Clear();
}

// What the server's messages may have changed outside the build area goes
// back to how a client starts a session: chat, camera, variables,
// interfaces and the session's own state.
inline void ResetSessionState(Client& client)
{
    ResetChat(client);

    // Camera, minimap, music and sound.
    client.GetCamera().SetServerDriven(0);
    client.GetCamera().SetSpeedMode(0);
    client.GetCamera().SetMoveTarget({});
    client.GetCamera().SetLookTarget({});
    client.GetCamera().SetDrawnX(0);
    client.GetCamera().SetDrawnY(0);
    client.GetCamera().SetDrawnZ(0);
    client.GetCamera().SetDrawnPitch(128);
    client.GetCamera().SetDrawnYaw(0);
    for (Client::CameraShake& shake : client.GetCamera().GetShakes()) {
        shake = {};
    }
    client.GetCamera().SetFocusMode(Client::CAMERA_FOCUS_FOLLOW);
    client.GetCamera().SetFocusToken(0);
    client.GetCamera().SetRecentrePending(false);
    client.GetMinimap().SetState(0);
    client.GetSound().SetCurrentSong(Client::SONG_NONE);
    client.GetSound().SetJinglePlaying(false);

    // Variables, inventories and stats.
    client.GetVariables().Reset();

    // Interfaces.
    client.GetInterfaceMounts().m_topLevelInterface = -1;
    client.GetInterfaceMounts().m_openSubInterfaces.clear();
    client.GetInterfaceMounts().m_componentEvents.Clear();
    client.GetInterfaceMounts().m_pendingContinueComponent = InterfaceMounts::NO_COMPONENT;

    // The session's own messages.
    client.ResetStockMarket();
    client.GetVariables().SetMiscStamp(0);
    client.GetStockMarket().SetOffersStamp(0);
    client.GetStockMarket().SetListStamp(0);
    client.GetSession().SetRebootCountdown(0);
    client.GetSession().SetLogoutCountdown(0);
    client.GetSession().SetConnectionLost(false);
    client.GetSession().SetServerClockOffsetMs(0);
    client.GetSession().SetWorldSwitchTimeMs(0);
    client.GetSession().SetStateChangeTimeMs(0);
    client.GetSession().SetStateChangeState(0);
    client.GetSession().SetReconnectStartMs(0);
    client.GetSession().SetLastServerMessageTime(0);
    client.GetLoading().SetStep(0);
    client.GetLoading().SetMapBuildPhase(0);
    client.GetLoading().SetMapBuildRemaining1(0);
    client.GetLoading().SetMapBuildMaximum1(1);
    client.GetLoading().SetMapBuildRemaining2(0);
    client.GetLoading().SetMapBuildMaximum2(1);
    client.GetConfig().SetHostAddress("");
    client.GetConfig().SetWorldId(1);
    client.GetConfig().SetWorldFlags(0);
    client.GetTimingReport().ClearPending();
}

// A fresh game session: what the server's messages may have changed goes
// back to how a client starts one (the state, the clock and the connection
// are the target's). The entities' reset also takes the NPC layout back
// to the standard one.
inline void ResetSession(Client& client)
{
    ResetWorld(client);
    ResetSessionState(client);
}

} // namespace zun::fuzz
