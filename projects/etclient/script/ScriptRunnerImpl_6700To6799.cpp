// Operations 6700-6709 keep the scripts' own minimenu options per target
// kind (NPC, location, ground object, player, tile); 6750-6758 read and
// select the active NPC. An NPC's uid is type id << 16 + index. Every
// failure the machine used to assert on (no active NPC, a route index
// outside the route, a missing type record) ends the script with status 1
// and a warning.

#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/ScriptWorldHost.h"
#include "projects/etclient/script/WorldOpRanges.h"

namespace zun {

namespace {

constexpr uint32_t NPC_UID_INDEX_MASK = 0xFFFF;

int32_t RunMinimenuOptionOp(ScriptRunnerImpl& runner, ScriptWorldHost& world, int32_t code)
{
    const int32_t kind = (code - 6700) / 2;
    if ((code & 1) != 0) {
        int32_t key = 0;
        if (runner.PopInt(key)) {
            world.RemoveMinimenuOption(kind, key);
        }
        return ScriptRunnerImpl::RESULT_CONTINUE;
    }
    vmk::string text;
    int32_t v[2] = {};
    if (!runner.PopString(text) || !runner.PopInts(v, 2)) {
        return ScriptRunnerImpl::RESULT_CONTINUE;
    }
    if (!world.SetMinimenuOption(kind, v[0], std::move(text), v[1])) {
        GetWorldOpWarnings().Warn("Minimenu option list %d refused key %d: the list is full or there is no minimenu yet",
                                  kind, v[0]);
    }
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

// The active NPC as the handler finds it, for the reads: null where the
// handler would not answer (no client, no world host, no such NPC).
const NPC* ReadableNpc(ScriptRunnerImpl& runner)
{
    const Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || GetScriptWorld(runner) == nullptr) [[unlikely]] {
        return nullptr;
    }
    return pClient->GetNpc(uint32_t(runner.m_activeNpc));
}

// 6751 (uid), 6755 (route length) and 6756 (a route step) of the active
// NPC, and 6758 (select by uid).
template <int32_t CODE>
int64_t ReadNpc(ScriptRunnerImpl& runner, const int32_t* pArgs)
{
    if constexpr (CODE == 6758) {
        const Client* pClient = GetScriptClient(runner);
        if (pClient == nullptr || GetScriptWorld(runner) == nullptr) [[unlikely]] {
            return ScriptRunnerImpl::NO_READ;
        }
        const int32_t uid = pArgs[0];
        const uint32_t index = uint32_t(uid) & NPC_UID_INDEX_MASK;
        const NPC* pNpc = pClient->GetNpc(index);
        const bool selected = pNpc != nullptr && pNpc->m_type != nullptr && pNpc->m_type->id == (uid >> 16);
        if (selected) {
            runner.m_activeNpc = int32_t(index);
        }
        return selected ? 1 : 0;
    } else {
        const NPC* pNpc = ReadableNpc(runner);
        if (pNpc == nullptr) [[unlikely]] {
            return ScriptRunnerImpl::NO_READ;
        }
        if constexpr (CODE == 6751) {
            const tidemark::NpcType* pType = pNpc->m_type.get();
            return pType != nullptr ? int64_t(int32_t((uint32_t(pType->id) << 16) + uint32_t(pNpc->m_index)))
                                    : ScriptRunnerImpl::NO_READ;
        } else if constexpr (CODE == 6755) {
            return pNpc->m_routeLength;
        } else {
            const int32_t value = pArgs[0];
            if (value < 0 || value >= pNpc->m_routeLength || value >= ClientEntity::ROUTE_CAPACITY) [[unlikely]] {
                return ScriptRunnerImpl::NO_READ;
            }
            const Client& client = *GetScriptClient(runner);
            return PackWorld(client, client.GetCurrentLevel(), pNpc->m_routeX[value], pNpc->m_routeZ[value]);
        }
    }
}

// 6750: the active NPC's name.
const vmk::string* ReadNpcName(ScriptRunnerImpl& runner, const int32_t*)
{
    const NPC* pNpc = ReadableNpc(runner);
    return pNpc != nullptr && pNpc->m_type != nullptr ? &pNpc->m_type->name : nullptr;
}

} // namespace

void InstallActiveNpcReads(ScriptRunnerImpl& runner)
{
    runner.SetCodeStringRead(6750, 0, &ReadNpcName);
    runner.SetCodeRead(6751, 0, &ReadNpc<6751>);
    runner.SetCodeRead(6755, 0, &ReadNpc<6755>);
    runner.SetCodeRead(6756, 1, &ReadNpc<6756>);
    runner.SetCodeRead(6758, 1, &ReadNpc<6758>);
}

int32_t RunActiveNpcRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                          bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (!(code >= 6700 && code <= 6709) && !(code >= 6750 && code <= 6758)) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = GetScriptClient(runner);
    ScriptWorldHost* pWorld = GetScriptWorld(runner);
    if (pClient == nullptr || pWorld == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (code <= 6709) {
        return RunMinimenuOptionOp(runner, *pWorld, code);
    }
    if (code == 6754) {
        int32_t type = 0;
        if (runner.PopInt(type)) {
            const vmk::shared_ptr<tidemark::NpcType> pType = type >= 0 ? tidemark::NpcType::Get(type) : nullptr;
            runner.PushString(pType != nullptr ? pType->name : vmk::string());
        }
        return CONTINUE;
    }
    if (code == 6758) {
        int32_t uid = 0;
        if (!runner.PopInt(uid)) {
            return CONTINUE;
        }
        const uint32_t index = uint32_t(uid) & NPC_UID_INDEX_MASK;
        const NPC* pNpc = pClient->GetNpc(index);
        const bool selected = pNpc != nullptr && pNpc->m_type != nullptr && pNpc->m_type->id == (uid >> 16);
        if (selected) {
            runner.m_activeNpc = int32_t(index);
        }
        runner.PushInt(selected ? 1 : 0);
        return CONTINUE;
    }
    // Operands first, so a failure leaves the stacks as the code's shape.
    vmk::string text;
    int32_t value = 0;
    if ((code == 6757 && !runner.PopString(text)) || ((code == 6756 || code == 6757) && !runner.PopInt(value))) {
        return CONTINUE;
    }
    NPC* pNpc = pClient->GetNpc(uint32_t(runner.m_activeNpc));
    if (pNpc == nullptr) {
        FailWorldOp(runner, code, "Active NPC doesn't exist");
        return CONTINUE;
    }
    const tidemark::NpcType* pType = pNpc->m_type.get();
    if (pType == nullptr && code != 6752 && code != 6755 && code != 6756 && code != 6757) {
        FailWorldOp(runner, code, "m_data != nullptr");
        return CONTINUE;
    }
    switch (code) {
    case 6750: runner.PushStringCopy(pType->name); break;
    case 6751: runner.PushInt(int32_t((uint32_t(pType->id) << 16) + uint32_t(pNpc->m_index))); break;
    case 6752: runner.PushInt(pNpc->m_spawnId); break;
    case 6753: runner.PushInt(pType->id); break;
    case 6755: runner.PushInt(pNpc->m_routeLength); break;
    case 6756:
        if (value < 0 || value >= pNpc->m_routeLength || value >= ClientEntity::ROUTE_CAPACITY) {
            GetWorldOpWarnings().Warn("Route index %d is invalid for NPC %s", value,
                                      pType != nullptr ? pType->name.c_str() : "");
            runner.Fault("route index outside the route");
            break;
        }
        runner.PushInt(PackWorld(*pClient, pClient->GetCurrentLevel(), pNpc->m_routeX[value], pNpc->m_routeZ[value]));
        break;
    default:
        pNpc->m_overheadText = std::move(text);
        pNpc->m_overheadTextCycles = value;
        break;
    }
    return CONTINUE;
}

} // namespace zun
