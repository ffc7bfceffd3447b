// Operations 7100-7122: the minimenu's active entry (the hovered one while
// the menu is open, else the default one) read, or turned into the active
// NPC, location, ground object, player or component; and the ground-object
// stacks of build-area tiles. 7450-7460 (in the 7300 range) do the same for
// an entry index from the stack.

#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientConstants.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/ScriptWorldHost.h"
#include "projects/etclient/script/WorldOpRanges.h"

namespace zun {

namespace {

constexpr int32_t KIND_NPC = 2;
constexpr int32_t KIND_LOC = 3;
constexpr int32_t KIND_OBJECT = 4;
constexpr int32_t KIND_ID_ONLY = 5;
constexpr int32_t KIND_PLAYER = 6;
constexpr int32_t KIND_COMPONENT = 7;
constexpr int32_t NPC_INDEX_LIMIT = 32768;
constexpr int32_t PLAYER_INDEX_LIMIT = 2048;

// The entry operations by their offset from 7100 (and from 7451).
enum EntryOp : int32_t {
    ENTRY_KIND = 0,
    ENTRY_TEXTS = 1,
    ENTRY_NPC = 2,
    ENTRY_LOC = 3,
    ENTRY_OBJECT = 4,
    ENTRY_PLAYER = 5,
    ENTRY_COORD = 6,
    ENTRY_ID = 7,
    ENTRY_COMPONENT = 9,
};

bool InBuildArea(int32_t level, int32_t x, int32_t z)
{
    return uint32_t(level) < uint32_t(ClientConstants::LEVEL_COUNT) &&
           uint32_t(x) < uint32_t(ClientConstants::BUILD_AREA_SIZE) &&
           uint32_t(z) < uint32_t(ClientConstants::BUILD_AREA_SIZE);
}

// Makes the entry's player (when it names a slot of the player table) the
// active one; the readers check the player.
bool SelectEntryPlayer(ScriptRunnerImpl& runner, bool found, const MinimenuEntryView& entry)
{
    const int32_t id = tidemark::TypeCode::GetId(entry.m_typecode);
    const bool selected = found && entry.m_targetKind == KIND_PLAYER && uint32_t(id) < uint32_t(PLAYER_INDEX_LIMIT);
    if (selected) {
        runner.m_activePlayer = id;
    }
    return selected;
}

// 7456: the player of the entry at an index made the active one.
int64_t ReadEntryPlayer(ScriptRunnerImpl& runner, const int32_t* pArgs)
{
    const ScriptWorldHost* pWorld = GetScriptWorld(runner);
    if (GetScriptClient(runner) == nullptr || pWorld == nullptr) [[unlikely]] {
        return ScriptRunnerImpl::NO_READ;
    }
    const int32_t index = pArgs[0];
    MinimenuEntryView entry;
    const bool found = index >= 0 && index < pWorld->GetMinimenuEntryCount() && pWorld->GetMinimenuEntry(index, entry);
    return SelectEntryPlayer(runner, found, entry) ? 1 : 0;
}

// Runs one entry operation on the entry at `index` (none when outside the
// entries).
void RunEntryOp(ScriptRunnerImpl& runner, Client& client, const ScriptWorldHost& world, int32_t op, int32_t index)
{
    MinimenuEntryView entry;
    const bool found = index >= 0 && index < world.GetMinimenuEntryCount() && world.GetMinimenuEntry(index, entry);
    const int32_t kind = found ? entry.m_targetKind : 0;
    const int32_t id = tidemark::TypeCode::GetId(entry.m_typecode);
    const int32_t x = tidemark::TypeCode::GetX(entry.m_typecode);
    const int32_t z = tidemark::TypeCode::GetZ(entry.m_typecode);
    switch (op) {
    case ENTRY_KIND: runner.PushInt(kind); break;
    case ENTRY_TEXTS:
        runner.PushString(found ? entry.m_optionText : vmk::string());
        runner.PushString(found ? entry.m_targetText : vmk::string());
        break;
    case ENTRY_NPC: {
        const bool selected = kind == KIND_NPC && uint32_t(id) < uint32_t(NPC_INDEX_LIMIT) && client.GetNpc(uint32_t(id)) != nullptr;
        if (selected) {
            runner.m_activeNpc = id;
        }
        runner.PushInt(selected ? 1 : 0);
        break;
    }
    case ENTRY_LOC: {
        // A record that cannot be had selects nothing.
        vmk::shared_ptr<tidemark::LocType> pType = kind == KIND_LOC && id >= 0 ? tidemark::LocType::Get(id) : nullptr;
        const bool selected = pType != nullptr;
        if (selected) {
            runner.m_activeLoc = LocInfo{tidemark::TypeCode::GetLevel(entry.m_typecode), x, z,
                                         tidemark::TypeCode::GetLayer(entry.m_typecode), std::move(pType)};
        }
        runner.PushInt(selected ? 1 : 0);
        break;
    }
    case ENTRY_OBJECT: {
        if (kind != KIND_OBJECT) {
            runner.PushInt(0);
            break;
        }
        const int32_t level = client.GetCurrentLevel();
        vmk::shared_ptr<GroundObject> pFound;
        if (InBuildArea(level, x, z)) {
            for (const vmk::shared_ptr<GroundObject>& pObject : client.GetGroundObjList(level, x, z)) {
                if (pObject->m_id == id && pObject->m_count == entry.m_objectCount) {
                    pFound = pObject;
                    break;
                }
            }
        }
        runner.SetActiveObj(game::Coord{level, x, z}, pFound);
        runner.PushInt(pFound != nullptr ? 1 : 0);
        break;
    }
    case ENTRY_PLAYER: runner.PushInt(SelectEntryPlayer(runner, found, entry) ? 1 : 0); break;
    case ENTRY_COORD: {
        if (!found) {
            runner.PushInt(0);
            break;
        }
        int32_t tileX = x;
        int32_t tileZ = z;
        if (kind != KIND_NPC && kind != KIND_LOC && kind != KIND_OBJECT && kind != KIND_PLAYER) {
            world.GetPointerTile(tileX, tileZ);
        }
        runner.PushInt(PackWorld(client, client.GetCurrentLevel(), tileX, tileZ));
        break;
    }
    case ENTRY_ID: runner.PushInt(kind == KIND_OBJECT || kind == KIND_ID_ONLY ? id : 0); break;
    default:
        runner.m_activeComponent = nullptr;
        if (kind == KIND_COMPONENT) {
            runner.m_activeComponent = entry.m_pComponent;
        }
        runner.PushInt(runner.m_activeComponent != nullptr ? 1 : 0);
        break;
    }
}

} // namespace

int32_t RunMinimenuEntryRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    const bool entryCode = code >= 7100 && code <= 7110;
    const bool tileCode = code >= 7120 && code <= 7122;
    if (!entryCode && !tileCode) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = GetScriptClient(runner);
    ScriptWorldHost* pWorld = GetScriptWorld(runner);
    if (pClient == nullptr || pWorld == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (code == 7108) {
        runner.PushInt(pWorld->IsMinimenuOpen() ? 1 : 0);
        return CONTINUE;
    }
    if (code == 7110) {
        const int32_t count = pWorld->GetMinimenuEntryCount();
        runner.PushInt(count > 0 ? count - 1 : 0);
        return CONTINUE;
    }
    if (entryCode) {
        RunEntryOp(runner, *pClient, *pWorld, code - 7100, pWorld->GetActiveEntryIndex());
        return CONTINUE;
    }
    int32_t v[2] = {};
    if (!runner.PopInts(v, code == 7120 ? 1 : 2)) {
        return CONTINUE;
    }
    game::Coord tile;
    const GroundObjList* pList = nullptr;
    if (ToBuildArea(*pClient, v[0], tile)) {
        pList = &pClient->GetGroundObjList(tile.level, tile.x, tile.z);
    }
    if (code == 7120) {
        runner.PushInt(pList != nullptr ? int32_t(pList->size()) : 0);
        return CONTINUE;
    }
    const GroundObject* pObject =
        pList != nullptr && v[1] >= 0 && size_t(v[1]) < pList->size() ? (*pList)[size_t(v[1])].get() : nullptr;
    if (code == 7121) {
        runner.PushInt(pObject != nullptr ? pObject->m_id : -1);
    } else {
        runner.PushInt(pObject != nullptr ? pObject->m_count : 0);
    }
    return CONTINUE;
}

void InstallMinimenuEntryReads(ScriptRunnerImpl& runner)
{
    runner.SetCodeRead(7456, 1, &ReadEntryPlayer);
}

int32_t RunMinimenuEntryByIndex(ScriptRunnerImpl& runner, int32_t code)
{
    Client* pClient = GetScriptClient(runner);
    ScriptWorldHost* pWorld = GetScriptWorld(runner);
    if (pClient == nullptr || pWorld == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (code == 7450) {
        runner.PushInt(pWorld->GetMinimenuEntryCount());
    } else if (code == 7460) {
        runner.PushInt(pWorld->GetActiveEntryIndex());
    } else {
        int32_t index = 0;
        if (!runner.PopInt(index)) {
            return ScriptRunnerImpl::RESULT_CONTINUE;
        }
        RunEntryOp(runner, *pClient, *pWorld, code == 7459 ? ENTRY_COMPONENT : code - 7451, index);
    }
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

} // namespace zun
