// Operations 3300-3399: the client cycle, inventories, inventory sizes,
// skills, the local player's tile and packed coordinates, the world's
// flags, values the server sent, the pointer and the idle time. Packed
// coordinates are level << 28 | x << 14 | z; their arithmetic wraps in 32
// bits. A skill outside 0-24 reads 0.

#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/vars/ClientInvCache.h"

#include <cstdint>

namespace zun {

namespace {

constexpr int32_t SECOND_INVENTORY_SET = 32768;
constexpr int32_t COORD_MASK = 16383;
constexpr int32_t FINE_SHIFT = 7;
constexpr int32_t PRIVILEGE_SHOWN_FROM = 2;

int32_t Wrap(uint32_t value)
{
    return static_cast<int32_t>(value);
}

int32_t WrapAdd(int32_t a, int32_t b)
{
    return Wrap(uint32_t(a) + uint32_t(b));
}

// The run's last inventory found in the client's own store, looked up
// again when the inventory differs or the store's table has changed since.
const CachedInventory* FindForRead(ScriptRunnerImpl::InventoryReadCache& cache, const ClientInvCache& store,
                                   int32_t inventory)
{
    const uint64_t version = store.GetTableVersion();
    if (cache.m_pFound == nullptr || cache.m_inventory != inventory || cache.m_tableVersion != version) {
        cache.m_pFound = store.Find(inventory);
        cache.m_inventory = inventory;
        cache.m_tableVersion = version;
    }
    return cache.m_pFound;
}

// The reads a panel makes per slot and per skill: each a read the main
// loop answers in place from the stack, and a handler of its own ahead of
// the range's for the other ways in (the same answers, without the range's
// switch). Inventory reads go through the run's last inventory found when
// the service is the client's own store, and through the service otherwise.
template <int32_t CODE>
int32_t InventoryValueOf(const CachedInventory* pFound, int32_t arg)
{
    return CODE == 3301   ? ClientInvCache::ObjIdOf(pFound, arg)
           : CODE == 3302 ? ClientInvCache::CountOf(pFound, arg)
                          : ClientInvCache::TotalOf(pFound, arg);
}

// Any read but one of the run's last inventory found, still there.
template <int32_t CODE>
[[gnu::noinline]] int64_t ReadInventoryFully(ScriptRunnerImpl& runner, const InventoryCacheService& inventories,
                                             const int32_t* v)
{
    ScriptRunnerImpl::InventoryReadCache& cache = runner.GetInventoryReadCache();
    if (cache.m_pService != &inventories) {
        cache = {};
        cache.m_pService = &inventories;
        cache.m_pStore = dynamic_cast<const ClientInvCache*>(&inventories);
    }
    if (cache.m_pStore != nullptr) {
        return InventoryValueOf<CODE>(FindForRead(cache, *cache.m_pStore, v[0]), v[1]);
    }
    return CODE == 3301   ? inventories.GetObjId(v[0], v[1])
           : CODE == 3302 ? inventories.GetCount(v[0], v[1])
                          : inventories.GetTotal(v[0], v[1]);
}

template <int32_t CODE>
int64_t ReadInventory(ScriptRunnerImpl& runner, const int32_t* v)
{
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr) [[unlikely]] {
        return ScriptRunnerImpl::NO_READ;
    }
    const InventoryCacheService& inventories = *pClient->GetServices().m_pInventoryCache;
    const ScriptRunnerImpl::InventoryReadCache& cache = runner.GetInventoryReadCache();
    // The commonest read, of the inventory found last, checked as
    // FindForRead checks it.
    const CachedInventory* pFound = cache.m_pFound;
    if (cache.m_pService == &inventories && cache.m_pStore != nullptr && pFound != nullptr &&
        cache.m_inventory == v[0] && cache.m_tableVersion == cache.m_pStore->GetTableVersion()) [[likely]] {
        return InventoryValueOf<CODE>(pFound, v[1]);
    }
    return ReadInventoryFully<CODE>(runner, inventories, v);
}

template <int32_t CODE>
int32_t RunInventoryRead(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    if (GetScriptClient(runner) == nullptr) [[unlikely]] {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    int32_t v[2] = {};
    if (runner.PopInts(v, 2)) [[likely]] {
        runner.PushInt(int32_t(ReadInventory<CODE>(runner, v)));
    }
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

template <int32_t CODE>
int32_t SkillValue(const Client& client, int32_t skill)
{
    if (uint32_t(skill) >= uint32_t(Client::STAT_COUNT)) {
        return 0;
    }
    const ClientVariables& variables = client.GetVariables();
    return CODE == 3305   ? variables.GetStatLevel(skill)
           : CODE == 3306 ? variables.GetStatBaseLevel(skill)
                          : variables.GetStatExperience(skill);
}

template <int32_t CODE>
int32_t RunSkillRead(ScriptRunnerImpl& runner, int32_t, const ClientScript&, bool, bool)
{
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr) [[unlikely]] {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    int32_t skill = 0;
    if (runner.PopInt(skill)) [[likely]] {
        runner.PushInt(SkillValue<CODE>(*pClient, skill));
    }
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

template <int32_t CODE>
int64_t ReadSkill(ScriptRunnerImpl& runner, const int32_t* pArgs)
{
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr) [[unlikely]] {
        return ScriptRunnerImpl::NO_READ;
    }
    return SkillValue<CODE>(*pClient, pArgs[0]);
}

} // namespace

void InstallPlayerStateReads(ScriptRunnerImpl& runner)
{
    runner.SetCodeHandler(3301, &RunInventoryRead<3301>);
    runner.SetCodeHandler(3302, &RunInventoryRead<3302>);
    runner.SetCodeHandler(3303, &RunInventoryRead<3303>);
    runner.SetCodeHandler(3305, &RunSkillRead<3305>);
    runner.SetCodeHandler(3306, &RunSkillRead<3306>);
    runner.SetCodeHandler(3307, &RunSkillRead<3307>);
    runner.SetCodeRead(3301, 2, &ReadInventory<3301>);
    runner.SetCodeRead(3302, 2, &ReadInventory<3302>);
    runner.SetCodeRead(3303, 2, &ReadInventory<3303>);
    runner.SetCodeRead(3305, 1, &ReadSkill<3305>);
    runner.SetCodeRead(3306, 1, &ReadSkill<3306>);
    runner.SetCodeRead(3307, 1, &ReadSkill<3307>);
}

int32_t RunPlayerStateRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                            bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || code < 3300 || code == 3319 || code == 3320 || code > 3330) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client& client = *pClient;
    const InventoryCacheService& inventories = *client.GetServices().m_pInventoryCache;
    const ClientVariables& variables = client.GetVariables();
    int32_t v[4] = {};
    switch (code) {
    case 3300: runner.PushInt(client.GetCycle()); return CONTINUE;
    case 3301:
    case 3302:
    case 3303:
    case 3313:
    case 3314:
    case 3315: {
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        // The second set's ids wrap like the script's own arithmetic.
        const int32_t inventory = code >= 3313 ? WrapAdd(v[0], SECOND_INVENTORY_SET) : v[0];
        const int32_t op = code >= 3313 ? code - 12 : code;
        runner.PushInt(op == 3301   ? inventories.GetObjId(inventory, v[1])
                       : op == 3302 ? inventories.GetCount(inventory, v[1])
                                    : inventories.GetTotal(inventory, v[1]));
        return CONTINUE;
    }
    case 3304: {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        vmk::shared_ptr<tidemark::InvType> pType = tidemark::InvType::Get(v[0]);
        runner.PushInt(pType != nullptr ? pType->size : 0);
        return CONTINUE;
    }
    case 3305:
    case 3306:
    case 3307: {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        int32_t value = 0;
        if (uint32_t(v[0]) < uint32_t(Client::STAT_COUNT)) {
            value = code == 3305   ? variables.GetStatLevel(v[0])
                    : code == 3306 ? variables.GetStatBaseLevel(v[0])
                                   : variables.GetStatExperience(v[0]);
        }
        runner.PushInt(value);
        return CONTINUE;
    }
    case 3308: {
        const Player* pPlayer = client.GetLocalPlayer().get();
        if (pPlayer == nullptr) {
            runner.m_error.Set(ScriptError::STATUS_FAILED);
            return ScriptRunnerImpl::RESULT_STOP;
        }
        const int32_t x = WrapAdd(client.GetMapBaseX(), pPlayer->m_fineX >> FINE_SHIFT);
        const int32_t z = WrapAdd(client.GetMapBaseZ(), pPlayer->m_fineZ >> FINE_SHIFT);
        runner.PushInt(WrapAdd(WrapAdd(Wrap(uint32_t(client.GetCurrentLevel()) << 28), Wrap(uint32_t(x) << 14)), z));
        return CONTINUE;
    }
    case 3309:
    case 3310:
    case 3311:
        if (runner.PopInt(v[0])) {
            runner.PushInt(code == 3309 ? (v[0] >> 14) & COORD_MASK : code == 3310 ? v[0] >> 28 : v[0] & COORD_MASK);
        }
        return CONTINUE;
    case 3312: runner.PushInt(client.GetConfig().IsMembers() ? 1 : 0); return CONTINUE;
    case 3316: runner.PushInt(client.GetSession().GetRightsLevel() >= PRIVILEGE_SHOWN_FROM ? client.GetSession().GetRightsLevel() : 0); return CONTINUE;
    case 3317: runner.PushInt(client.GetSession().GetRebootCountdown()); return CONTINUE;
    case 3318: runner.PushInt(client.GetConfig().GetWorldId()); return CONTINUE;
    case 3321: runner.PushInt(variables.GetMiscByte()); return CONTINUE;
    case 3322: runner.PushInt(variables.GetMiscShort()); return CONTINUE;
    case 3323: runner.PushInt(client.GetSession().GetAccountFlag() ? 1 : 0); return CONTINUE;
    case 3324: runner.PushInt(client.GetConfig().GetWorldFlags()); return CONTINUE;
    case 3325:
        if (runner.PopInts(v, 4)) {
            const uint32_t sum =
                uint32_t(v[0]) + (uint32_t(v[1]) << 14) + (uint32_t(v[2]) << 28) + uint32_t(v[3]);
            runner.PushInt(Wrap(sum));
        }
        return CONTINUE;
    case 3326: runner.PushInt(client.GetTouchInput().m_currentX[0]); return CONTINUE;
    case 3327: runner.PushInt(client.GetTouchInput().m_currentY[0]); return CONTINUE;
    case 3328: runner.PushInt(client.GetIdleTimeRemaining()); return CONTINUE;
    case 3329: client.StampInputTime(); return CONTINUE;
    case 3330: {
        const ClientSwitches& switches = client.GetSwitches();
        const uint32_t x = uint32_t(WrapAdd(switches.m_localTileX, client.GetMapBaseX())) & 7u;
        const uint32_t z = uint32_t(WrapAdd(switches.m_localTileZ, client.GetMapBaseZ())) & 7u;
        runner.PushInt(Wrap((uint32_t(client.GetCurrentLevel()) << 28) | (x << 14) | z));
        return CONTINUE;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
