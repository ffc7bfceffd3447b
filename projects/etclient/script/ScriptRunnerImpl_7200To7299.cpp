// Operations 7200-7256: interface overlays on the active NPC, location and
// player and on tiles (EntityOverlays), and the minimap's scale, script
// flag and value and group index. An NPC or player keeps its overlays as
// key -> slot; locations and tiles key them in EntityOverlays per tile.
// The active player is checked against the player table (outside 0-2047:
// no player), a tile outside the build area is absent, and a full slot pool
// answers -1.

#include "projects/etclient/Client.h"
#include "projects/etclient/ClientConstants.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/ScriptWorldHost.h"
#include "projects/etclient/script/WorldOpRanges.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>

namespace zun {

namespace {

constexpr int32_t OVERLAY_NPC_INDEX_LIMIT = 32768;

ClientEntity* ActiveOverlayNpc(ScriptRunnerImpl& runner, Client& client)
{
    return uint32_t(runner.m_activeNpc) < uint32_t(OVERLAY_NPC_INDEX_LIMIT) ? client.GetNpc(uint32_t(runner.m_activeNpc))
                                                                             : nullptr;
}

ClientEntity* ActiveOverlayPlayer(ScriptRunnerImpl& runner, Client& client)
{
    return client.GetEntities().GetPlayer(uint32_t(runner.m_activePlayer));
}

// Sets the new overlay's root size and mode.
void SetOverlayRoot(Client& client, int32_t slot, int32_t mode, int32_t width, int32_t height)
{
    const vmk::shared_ptr<IfType> pRoot = client.GetEntityOverlays().GetComponent(slot);
    if (pRoot != nullptr) {
        pRoot->m_width = width;
        pRoot->m_height = height;
        pRoot->m_overlayAnchorMode = mode;
    }
}

int32_t AddEntityOverlay(Client& client, ClientEntity& entity, int32_t key)
{
    EntityOverlays& overlays = client.GetEntityOverlays();
    const auto found = entity.m_overlayKeys.find(key);
    if (found != entity.m_overlayKeys.end()) {
        overlays.Remove(found->second);
        entity.m_overlays.erase(found->second);
        entity.m_overlayKeys.erase(found);
    }
    const int32_t slot = overlays.AllocateSlot();
    if (slot >= 0) {
        entity.m_overlayKeys[key] = slot;
        entity.m_overlays.insert(slot);
    }
    return slot;
}

void RemoveEntityOverlay(Client& client, ClientEntity& entity, int32_t key)
{
    const auto found = entity.m_overlayKeys.find(key);
    if (found == entity.m_overlayKeys.end()) {
        return;
    }
    if (found->second != -1) {
        client.GetEntityOverlays().Remove(found->second);
        entity.m_overlays.erase(found->second);
    }
    entity.m_overlayKeys.erase(found);
}

int32_t RunMinimapOp(ScriptRunnerImpl& runner, Client& client, ScriptWorldHost& world, int32_t code)
{
    ClientSwitches& switches = client.GetSwitches();
    int32_t value = 0;
    if ((code == 7250 || code == 7252 || code == 7254) && !runner.PopInt(value)) {
        return ScriptRunnerImpl::RESULT_CONTINUE;
    }
    switch (code) {
    case 7250: switches.m_minimapZoomEnabled = value == 1 ? 1 : 0; break;
    case 7251: runner.PushInt(switches.m_minimapZoomEnabled); break;
    case 7252: {
        const int32_t scale = std::clamp(value, 2, 8);
        if (scale != world.GetMinimapScale()) {
            world.SetMinimapScale(scale);
        }
        break;
    }
    case 7253: runner.PushInt(world.GetMinimapScale()); break;
    case 7254: switches.m_minimapScriptValue = value; break;
    case 7255: runner.PushInt(switches.m_minimapScriptValue); break;
    default: switches.m_minimapGroupIndex = -1; break;
    }
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

// 7205 and 7208: the slot of an overlay key on the active NPC or player
// (-1 for none), where the handler answers it.
template <int32_t CODE>
int64_t ReadEntityOverlay(ScriptRunnerImpl& runner, const int32_t* pArgs)
{
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || GetScriptWorld(runner) == nullptr) [[unlikely]] {
        return ScriptRunnerImpl::NO_READ;
    }
    const ClientEntity* pEntity =
        CODE == 7205 ? ActiveOverlayNpc(runner, *pClient) : ActiveOverlayPlayer(runner, *pClient);
    if (pEntity == nullptr) {
        return -1;
    }
    const auto found = pEntity->m_overlayKeys.find(pArgs[0]);
    return found != pEntity->m_overlayKeys.end() ? found->second : -1;
}

} // namespace

void InstallEntityOverlayReads(ScriptRunnerImpl& runner)
{
    runner.SetCodeRead(7205, 1, &ReadEntityOverlay<7205>);
    runner.SetCodeRead(7208, 1, &ReadEntityOverlay<7208>);
}

int32_t RunEntityOverlayRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    const bool overlayCode = code >= 7200 && code <= 7214 && code != 7202 && code != 7207 && code != 7212;
    const bool minimapCode = code >= 7250 && code <= 7256;
    if (!overlayCode && !minimapCode) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = GetScriptClient(runner);
    ScriptWorldHost* pWorld = GetScriptWorld(runner);
    if (pClient == nullptr || pWorld == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (minimapCode) {
        return RunMinimapOp(runner, *pClient, *pWorld, code);
    }
    // 0 NPC, 1 location, 3 player, 4 tile; 0 add, 1 find, 2 remove.
    const int32_t owner = (code - 7200) % 5;
    const int32_t action = (code - 7200) / 5;
    int32_t v[6] = {};
    const int32_t count = (action == 0 ? 5 : 1) + (owner == 4 ? 1 : 0);
    if (!runner.PopInts(v, count)) {
        return CONTINUE;
    }
    const int32_t* pKeyed = owner == 4 ? v + 1 : v;
    const int32_t key = pKeyed[0];
    EntityOverlays& overlays = pClient->GetEntityOverlays();
    int32_t slot = -1;
    if (owner == 0 || owner == 3) {
        ClientEntity* pEntity = owner == 0 ? ActiveOverlayNpc(runner, *pClient) : ActiveOverlayPlayer(runner, *pClient);
        if (pEntity != nullptr) {
            if (action == 0) {
                slot = AddEntityOverlay(*pClient, *pEntity, key);
            } else if (action == 1) {
                const auto found = pEntity->m_overlayKeys.find(key);
                slot = found != pEntity->m_overlayKeys.end() ? found->second : -1;
            } else {
                RemoveEntityOverlay(*pClient, *pEntity, key);
            }
        }
    } else {
        game::Coord tile;
        int32_t mapIndex = EntityOverlays::TILE_MAP;
        bool present = false;
        if (owner == 1) {
            const LocInfo& loc = runner.m_activeLoc;
            tile = game::Coord{loc.m_level, loc.m_x, loc.m_z};
            mapIndex = loc.m_layer;
            present = loc.m_layer != 4 && ClientConstants::IsCoordInBuildArea(tile);
        } else {
            // The coordinate comes from the script: outside the build area
            // there is nothing to add to, find or remove.
            present = ToBuildArea(*pClient, v[0], tile) && (action != 0 || runner.m_activeTile.level != -1);
        }
        if (present) {
            if (action == 0) {
                slot = overlays.Add(key, tile, mapIndex);
            } else if (action == 1) {
                slot = overlays.Find(key, tile, mapIndex);
            } else {
                overlays.RemoveKey(key, tile, mapIndex);
            }
        }
    }
    if (action == 0 && slot >= 0) {
        SetOverlayRoot(*pClient, slot, pKeyed[1], pKeyed[2], pKeyed[3]);
    }
    if (action != 2) {
        runner.PushInt(slot);
    }
    return CONTINUE;
}

} // namespace zun
