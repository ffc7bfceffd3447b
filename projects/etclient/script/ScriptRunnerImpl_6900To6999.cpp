// Operations 6900-6951: the active player (name, route, overhead text, the
// local player as the active one) and the active tile. No active player,
// an index outside the player table, an empty slot, a name not known yet or
// a route index outside the route ends the script with status 1 and a
// warning.

#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/WorldOpRanges.h"

namespace zun {

namespace {

constexpr int32_t PLAYER_TABLE_SIZE = 2048;

// 6902 (route length) and 6903 (a route step) of the active player, where
// the handler answers them.
template <int32_t CODE>
int64_t ReadPlayer(ScriptRunnerImpl& runner, const int32_t* pArgs)
{
    const Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || runner.m_activePlayer == -1) [[unlikely]] {
        return ScriptRunnerImpl::NO_READ;
    }
    const Player* pPlayer = pClient->GetEntities().GetPlayer(uint32_t(runner.m_activePlayer));
    if (pPlayer == nullptr) [[unlikely]] {
        return ScriptRunnerImpl::NO_READ;
    }
    if constexpr (CODE == 6902) {
        return pPlayer->m_routeLength;
    } else {
        const int32_t value = pArgs[0];
        if (value < 0 || value >= pPlayer->m_routeLength || value >= ClientEntity::ROUTE_CAPACITY) [[unlikely]] {
            return ScriptRunnerImpl::NO_READ;
        }
        return PackWorld(*pClient, pClient->GetCurrentLevel(), pPlayer->m_routeX[value], pPlayer->m_routeZ[value]);
    }
}

// 6900: the active player's name, once known.
const vmk::string* ReadPlayerName(ScriptRunnerImpl& runner, const int32_t*)
{
    const Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || runner.m_activePlayer == -1) [[unlikely]] {
        return nullptr;
    }
    const Player* pPlayer = pClient->GetEntities().GetPlayer(uint32_t(runner.m_activePlayer));
    return pPlayer != nullptr && pPlayer->m_hasName ? &pPlayer->m_displayName : nullptr;
}

} // namespace

void InstallActivePlayerReads(ScriptRunnerImpl& runner)
{
    runner.SetCodeStringRead(6900, 0, &ReadPlayerName);
    runner.SetCodeRead(6902, 0, &ReadPlayer<6902>);
    runner.SetCodeRead(6903, 1, &ReadPlayer<6903>);
}

int32_t RunActivePlayerRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                             bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (!(code >= 6900 && code <= 6906) && code != 6950 && code != 6951) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    switch (code) {
    case 6901: {
        const int32_t local = pClient->GetLocalPlayerIndex();
        const bool found = uint32_t(local) < uint32_t(PLAYER_TABLE_SIZE) &&
                           pClient->GetEntities().GetPlayer(uint32_t(local)) != nullptr;
        if (found) {
            runner.m_activePlayer = local;
        }
        runner.PushInt(found ? 1 : -1);
        return CONTINUE;
    }
    case 6905: runner.PushInt(pClient->GetLocalPlayerIndex()); return CONTINUE;
    case 6950:
        if (runner.m_activeTile.level == -1) {
            FailWorldOp(runner, code, "m_activeTile.IsSet()");
        } else {
            runner.PushInt(runner.m_activeTile.ToPacked());
        }
        return CONTINUE;
    case 6951: {
        int32_t packed = 0;
        game::Coord tile;
        if (runner.PopInt(packed)) {
            runner.PushInt(ToBuildArea(*pClient, packed, tile) ? 1 : 0);
        }
        return CONTINUE;
    }
    default: break;
    }
    vmk::string text;
    int32_t value = 0;
    if ((code == 6906 && !runner.PopString(text)) || ((code == 6903 || code == 6906) && !runner.PopInt(value))) {
        return CONTINUE;
    }
    if (runner.m_activePlayer == -1) {
        FailWorldOp(runner, code, "m_activePlayer != -1");
        return CONTINUE;
    }
    Player* pPlayer = pClient->GetEntities().GetPlayer(uint32_t(runner.m_activePlayer));
    if (pPlayer == nullptr) {
        FailWorldOp(runner, code, "Active player doesn't exist");
        return CONTINUE;
    }
    switch (code) {
    case 6900:
        if (!pPlayer->m_hasName) {
            FailWorldOp(runner, code, "m_data != nullptr");
        } else {
            runner.PushStringCopy(pPlayer->m_displayName);
        }
        break;
    case 6902: runner.PushInt(pPlayer->m_routeLength); break;
    case 6903:
        if (value < 0 || value >= pPlayer->m_routeLength || value >= ClientEntity::ROUTE_CAPACITY) {
            GetWorldOpWarnings().Warn("index < player->m_routeLength: route index %d for player %s", value,
                                      pPlayer->m_displayName.c_str());
            runner.Fault("route index outside the route");
            break;
        }
        runner.PushInt(
            PackWorld(*pClient, pClient->GetCurrentLevel(), pPlayer->m_routeX[value], pPlayer->m_routeZ[value]));
        break;
    case 6904: runner.PushInt(runner.m_activePlayer); break;
    default:
        pPlayer->m_overheadText = std::move(text);
        pPlayer->m_overheadTextCycles = value;
        break;
    }
    return CONTINUE;
}

} // namespace zun
