// The minimenu's action executor: each action code's checks, client
// message, triggers and local effects, then the common ending.
//
// Every payload is written from one table row (field and byte pattern per
// column), so that the wire order of a code is read in one place. Messages
// are dropped unsent while the connection is not up; the triggers and local
// effects run all the same.

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/util/ComponentText.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/PlayerRecolourTables.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace zun {

namespace {

constinit WarningChannel g_menuActionWarnings{"minimenu action"};

constexpr int32_t DEPRIORITISED = 2000;
constexpr int32_t ACTION_BUDGET = 500000;
constexpr int32_t KEY_CODE_82 = 82;
constexpr int32_t TRIGGER_TILE = 47;
constexpr int32_t TRIGGER_LOC_OP = 78;
constexpr int32_t TRIGGER_OBJ_OP = 79;
constexpr int32_t TRIGGER_NPC_OP = 80;
constexpr int32_t TRIGGER_PLAYER_OP = 81;
constexpr int32_t NPC_SLOTS = 32768;
constexpr int32_t PLAYER_SLOTS = 2048;
constexpr int32_t ACTION_LEVELS = 4;
constexpr int32_t ACTION_AREA_TILES = 104;
constexpr int32_t EXAMINE_COUNT_LOCAL = 100000;
constexpr int32_t CHAT_TYPE_EXAMINE = 27;
constexpr int32_t LOGOUT_REQUEST_TICKS = 250;
constexpr int32_t VALUE_OP_READ_VARP = 5;
constexpr int32_t SCRIPT_OPTION_TRIGGER = 30;

constexpr int32_t KIND_BUTTON = 0;
constexpr int32_t KIND_CLOSE = 25;
constexpr int32_t KIND_EXAMINE_OBJ = 41;
constexpr int32_t KIND_EXAMINE_LOC = 74;
constexpr int32_t KIND_EXAMINE_NPC = 60;

// What a payload column carries.
enum class Field : uint8_t {
    X,         // base x + param0
    Z,         // base z + param1
    ID,        // the identifier: loc, NPC, player or object
    KEY,       // the held byte of key 82
    SEL_OBJ,   // the selected item
    SEL_SLOT,
    SEL_COMP,
    TGT_COMP,  // what target mode was entered with
    TGT_SUB,
    TGT_OBJ,
    SLOT,      // param0 of a component entry
    COMP,      // param1 of a component entry (combined id)
    COMP_OBJ,  // the object id scripts placed in the entry's component
};

// The byte pattern a column is written with (Packet's accessors).
enum class Put : uint8_t { U8, U8_ADD, U8_NEG, U8_SUB, U16, U16_ADD, U16_LE, U16_LE_ADD, I32, I32_LE, I32_ME, I32_IME };

struct Column {
    Field m_field;
    Put m_put;
};

// Which entity an action is about, and so its checks and triggers.
enum class Family : uint8_t { LOC, NPC, PLAYER, OBJ, ITEM, COMPONENT };

struct ActionRow {
    int32_t m_code;
    int32_t m_kind;
    Family m_family;
    uint8_t m_columnCount;
    Column m_columns[7];
};

constexpr Column C(Field field, Put put)
{
    return Column{field, put};
}

using F = Field;
using P = Put;

// The codes whose body is one message (examines and special codes are
// handled apart).
constexpr ActionRow ACTION_ROWS[] = {
    // Locations.
    {1, 49, Family::LOC, 7, {C(F::X, P::U16), C(F::SEL_OBJ, P::U16_LE_ADD), C(F::ID, P::U16), C(F::SEL_SLOT, P::U16_LE_ADD), C(F::Z, P::U16_ADD), C(F::KEY, P::U8_ADD), C(F::SEL_COMP, P::I32_IME)}},
    {2, 103, Family::LOC, 7, {C(F::X, P::U16_ADD), C(F::ID, P::U16_LE_ADD), C(F::KEY, P::U8_NEG), C(F::TGT_COMP, P::I32_LE), C(F::Z, P::U16_ADD), C(F::TGT_SUB, P::U16), C(F::TGT_OBJ, P::U16)}},
    {3, 38, Family::LOC, 4, {C(F::Z, P::U16_LE_ADD), C(F::X, P::U16_LE), C(F::KEY, P::U8_NEG), C(F::ID, P::U16)}},
    {4, 23, Family::LOC, 4, {C(F::KEY, P::U8), C(F::Z, P::U16), C(F::X, P::U16_LE), C(F::ID, P::U16_LE_ADD)}},
    {5, 10, Family::LOC, 4, {C(F::Z, P::U16_ADD), C(F::ID, P::U16_LE_ADD), C(F::KEY, P::U8_SUB), C(F::X, P::U16_ADD)}},
    {6, 82, Family::LOC, 4, {C(F::ID, P::U16_LE_ADD), C(F::Z, P::U16_LE), C(F::KEY, P::U8), C(F::X, P::U16_LE_ADD)}},
    {1001, 1, Family::LOC, 4, {C(F::X, P::U16_ADD), C(F::KEY, P::U8_NEG), C(F::ID, P::U16_ADD), C(F::Z, P::U16_LE_ADD)}},
    // NPCs.
    {7, 54, Family::NPC, 5, {C(F::SEL_SLOT, P::U16_LE), C(F::KEY, P::U8_NEG), C(F::SEL_OBJ, P::U16_ADD), C(F::ID, P::U16), C(F::SEL_COMP, P::I32_LE)}},
    {8, 47, Family::NPC, 5, {C(F::TGT_COMP, P::I32_LE), C(F::TGT_SUB, P::U16_LE), C(F::ID, P::U16_ADD), C(F::TGT_OBJ, P::U16_LE_ADD), C(F::KEY, P::U8_SUB)}},
    {9, 91, Family::NPC, 2, {C(F::ID, P::U16_LE_ADD), C(F::KEY, P::U8_ADD)}},
    {10, 97, Family::NPC, 2, {C(F::ID, P::U16_ADD), C(F::KEY, P::U8_SUB)}},
    {11, 53, Family::NPC, 2, {C(F::KEY, P::U8_ADD), C(F::ID, P::U16_LE_ADD)}},
    {12, 46, Family::NPC, 2, {C(F::KEY, P::U8_NEG), C(F::ID, P::U16)}},
    {13, 67, Family::NPC, 2, {C(F::KEY, P::U8_SUB), C(F::ID, P::U16)}},
    // Players.
    {14, 29, Family::PLAYER, 5, {C(F::ID, P::U16_LE_ADD), C(F::SEL_OBJ, P::U16), C(F::SEL_COMP, P::I32), C(F::KEY, P::U8_SUB), C(F::SEL_SLOT, P::U16_LE)}},
    {15, 11, Family::PLAYER, 5, {C(F::KEY, P::U8_NEG), C(F::TGT_COMP, P::I32_LE), C(F::TGT_SUB, P::U16), C(F::TGT_OBJ, P::U16_LE_ADD), C(F::ID, P::U16)}},
    {44, 16, Family::PLAYER, 2, {C(F::ID, P::U16), C(F::KEY, P::U8)}},
    {45, 65, Family::PLAYER, 2, {C(F::ID, P::U16), C(F::KEY, P::U8_ADD)}},
    {46, 36, Family::PLAYER, 2, {C(F::KEY, P::U8_ADD), C(F::ID, P::U16_ADD)}},
    {47, 28, Family::PLAYER, 2, {C(F::ID, P::U16_ADD), C(F::KEY, P::U8_SUB)}},
    {48, 31, Family::PLAYER, 2, {C(F::ID, P::U16_LE), C(F::KEY, P::U8_SUB)}},
    {49, 87, Family::PLAYER, 2, {C(F::KEY, P::U8), C(F::ID, P::U16_ADD)}},
    {50, 42, Family::PLAYER, 2, {C(F::KEY, P::U8_NEG), C(F::ID, P::U16)}},
    {51, 55, Family::PLAYER, 2, {C(F::ID, P::U16), C(F::KEY, P::U8)}},
    // Ground objects.
    {16, 71, Family::OBJ, 7, {C(F::SEL_COMP, P::I32_IME), C(F::ID, P::U16_LE_ADD), C(F::X, P::U16), C(F::SEL_SLOT, P::U16_LE_ADD), C(F::Z, P::U16), C(F::SEL_OBJ, P::U16_LE), C(F::KEY, P::U8)}},
    {17, 101, Family::OBJ, 7, {C(F::KEY, P::U8), C(F::TGT_COMP, P::I32), C(F::Z, P::U16), C(F::TGT_OBJ, P::U16_LE_ADD), C(F::X, P::U16_LE), C(F::ID, P::U16_ADD), C(F::TGT_SUB, P::U16)}},
    {18, 26, Family::OBJ, 4, {C(F::ID, P::U16_LE_ADD), C(F::X, P::U16_LE_ADD), C(F::Z, P::U16), C(F::KEY, P::U8_NEG)}},
    {19, 27, Family::OBJ, 4, {C(F::X, P::U16_LE), C(F::ID, P::U16_LE_ADD), C(F::Z, P::U16_LE_ADD), C(F::KEY, P::U8)}},
    {20, 62, Family::OBJ, 4, {C(F::ID, P::U16_LE_ADD), C(F::Z, P::U16_ADD), C(F::KEY, P::U8_ADD), C(F::X, P::U16_ADD)}},
    {21, 51, Family::OBJ, 4, {C(F::X, P::U16_ADD), C(F::Z, P::U16_ADD), C(F::ID, P::U16_LE), C(F::KEY, P::U8_SUB)}},
    {22, 30, Family::OBJ, 4, {C(F::X, P::U16), C(F::Z, P::U16_ADD), C(F::ID, P::U16_LE), C(F::KEY, P::U8_ADD)}},
    // Items in components.
    {31, 48, Family::ITEM, 6, {C(F::SEL_SLOT, P::U16_LE_ADD), C(F::ID, P::U16_ADD), C(F::SEL_COMP, P::I32_IME), C(F::SLOT, P::U16_ADD), C(F::SEL_OBJ, P::U16), C(F::COMP, P::I32)}},
    {32, 57, Family::ITEM, 5, {C(F::SLOT, P::U16_ADD), C(F::TGT_SUB, P::U16_LE_ADD), C(F::ID, P::U16), C(F::TGT_COMP, P::I32_ME), C(F::COMP, P::I32_IME)}},
    {33, 79, Family::ITEM, 3, {C(F::COMP, P::I32_LE), C(F::SLOT, P::U16), C(F::ID, P::U16)}},
    {34, 88, Family::ITEM, 3, {C(F::COMP, P::I32), C(F::ID, P::U16), C(F::SLOT, P::U16_LE)}},
    {35, 58, Family::ITEM, 3, {C(F::COMP, P::I32), C(F::ID, P::U16), C(F::SLOT, P::U16_LE_ADD)}},
    {36, 18, Family::ITEM, 3, {C(F::COMP, P::I32_IME), C(F::ID, P::U16), C(F::SLOT, P::U16_ADD)}},
    {37, 56, Family::ITEM, 3, {C(F::COMP, P::I32), C(F::ID, P::U16_LE_ADD), C(F::SLOT, P::U16_ADD)}},
    {39, 22, Family::ITEM, 3, {C(F::SLOT, P::U16_ADD), C(F::COMP, P::I32_LE), C(F::ID, P::U16_ADD)}},
    {40, 59, Family::ITEM, 3, {C(F::ID, P::U16), C(F::COMP, P::I32), C(F::SLOT, P::U16_LE)}},
    {41, 78, Family::ITEM, 3, {C(F::COMP, P::I32), C(F::ID, P::U16_LE_ADD), C(F::SLOT, P::U16)}},
    {42, 73, Family::ITEM, 3, {C(F::COMP, P::I32_IME), C(F::ID, P::U16_LE), C(F::SLOT, P::U16_LE)}},
    {43, 99, Family::ITEM, 3, {C(F::COMP, P::I32_IME), C(F::ID, P::U16_LE_ADD), C(F::SLOT, P::U16_LE)}},
    // Target a component.
    {58, 15, Family::COMPONENT, 6, {C(F::TGT_OBJ, P::U16), C(F::COMP_OBJ, P::U16_LE_ADD), C(F::SLOT, P::U16), C(F::TGT_SUB, P::U16_LE_ADD), C(F::TGT_COMP, P::I32), C(F::COMP, P::I32_LE)}},
};

// Row index by code (codes 1 to 1001 that have a row); -1 none.
struct ActionRowIndex {
    static constexpr int32_t SIZE = 1002;
    int16_t m_rows[SIZE];
    constexpr ActionRowIndex() : m_rows{}
    {
        for (int16_t& row : m_rows) {
            row = -1;
        }
        for (size_t i = 0; i < sizeof(ACTION_ROWS) / sizeof(ACTION_ROWS[0]); ++i) {
            m_rows[ACTION_ROWS[i].m_code] = int16_t(i);
        }
    }
};
constexpr ActionRowIndex ACTION_ROW_INDEX;

const ActionRow* FindActionRow(int32_t code)
{
    if (code < 0 || code >= ActionRowIndex::SIZE) {
        return nullptr;
    }
    const int16_t row = ACTION_ROW_INDEX.m_rows[code];
    return row < 0 ? nullptr : &ACTION_ROWS[row];
}

void PutColumn(Packet& p, Put put, int32_t value)
{
    const uint32_t u = uint32_t(value);
    switch (put) {
    case Put::U8: p.PutUInt8(uint8_t(u)); break;
    case Put::U8_ADD: p.PutUInt8Add(u); break;
    case Put::U8_NEG: p.PutUInt8Neg(u); break;
    case Put::U8_SUB: p.PutUInt8Sub(u); break;
    case Put::U16: p.PutUInt16(uint16_t(u)); break;
    case Put::U16_ADD: p.PutUInt16Add(u); break;
    case Put::U16_LE: p.PutUInt16LE(u); break;
    case Put::U16_LE_ADD: p.PutUInt16LEAdd(u); break;
    case Put::I32: p.PutInt32(value); break;
    case Put::I32_LE: p.PutInt32LE(value); break;
    case Put::I32_ME: p.PutInt32ME(value); break;
    case Put::I32_IME: p.PutInt32IME(value); break;
    }
}

// The parts of a world entity's typecode.
struct TypecodeParts {
    int32_t m_level;
    int32_t m_x;
    int32_t m_z;
    int32_t m_layer;
    int32_t m_id;
};

TypecodeParts SplitTypecode(int64_t typecode)
{
    const uint64_t t = uint64_t(typecode);
    return TypecodeParts{int32_t((t >> 14) & 0x3), int32_t(t & 0x7F), int32_t((t >> 7) & 0x7F),
                         int32_t((t >> 52) & 0x3), int32_t(uint32_t(t >> 20))};
}

bool IsInsideArea(int32_t level, int32_t x, int32_t z)
{
    return uint32_t(level) < uint32_t(ACTION_LEVELS) && uint32_t(x) < uint32_t(ACTION_AREA_TILES) &&
           uint32_t(z) < uint32_t(ACTION_AREA_TILES);
}

// The ported client's location reference of a typecode; no type when the
// record cannot be had.
LocInfo MakeLocInfo(int64_t typecode)
{
    const TypecodeParts parts = SplitTypecode(typecode);
    LocInfo info;
    info.m_level = parts.m_level;
    info.m_x = parts.m_x;
    info.m_z = parts.m_z;
    info.m_layer = parts.m_layer;
    info.m_pType = tidemark::LocType::Get(parts.m_id);
    return info;
}

void FormatString(vmk::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FormatString(vmk::string& out, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    out.clear();
    if (written > 0) {
        out.assign(buffer, size_t(std::min(written, int(sizeof(buffer) - 1))));
    }
}

bool IsWorldFamily(Family family)
{
    return family == Family::LOC || family == Family::NPC || family == Family::PLAYER || family == Family::OBJ;
}

} // namespace

void Client::DoMinimenuAction(int32_t param0, int32_t param1, int32_t action, int32_t identifier,
                              const MinimenuTargetPart& target, const vmk::shared_ptr<tidemark::IfType>& pComponent)
{
    const int32_t code = action >= DEPRIORITISED ? action - DEPRIORITISED : action;
    MinimenuActionState& state = m_minimenuActions;
    InterfaceDrawState& selection = m_drawing.GetInterfaceDraw();
    Minimenu* pMenu = m_pMinimenu.get();
    tidemark::ServerConnection* pConnection = GetServerConnection();
    const bool connected =
        pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED;

    // The column values of this action.
    auto valueOf = [&](Field field, int32_t compObj) -> int32_t {
        switch (field) {
        case Field::X: return GetMapBaseX() + param0;
        case Field::Z: return GetMapBaseZ() + param1;
        case Field::ID: return identifier;
        case Field::KEY: return m_touchInput.m_keyHeld[KEY_CODE_82];
        case Field::SEL_OBJ: return state.m_selectedObj;
        case Field::SEL_SLOT: return selection.m_selectedSlot;
        case Field::SEL_COMP: return selection.m_selectedComponent;
        case Field::TGT_COMP: return pMenu != nullptr ? pMenu->GetTargetComponent() : -1;
        case Field::TGT_SUB: return pMenu != nullptr ? pMenu->GetTargetSubId() : -1;
        case Field::TGT_OBJ: return pMenu != nullptr ? pMenu->GetTargetParam() : -1;
        case Field::SLOT: return param0;
        case Field::COMP: return param1;
        case Field::COMP_OBJ: return compObj;
        }
        return 0;
    };
    auto sendRow = [&](const ActionRow& row, int32_t compObj) {
        if (!connected) {
            return;
        }
        tidemark::ClientMessage message = tidemark::ClientMessage::Create(row.m_kind, pConnection->GetOutboundCipher());
        for (uint8_t i = 0; i < row.m_columnCount; ++i) {
            PutColumn(message.p, row.m_columns[i].m_put, valueOf(row.m_columns[i].m_field, compObj));
        }
        pConnection->Send(message);
    };
    auto sendOne = [&](int32_t kind, Put put, int32_t value) {
        if (!connected) {
            return;
        }
        tidemark::ClientMessage message = tidemark::ClientMessage::Create(kind, pConnection->GetOutboundCipher());
        PutColumn(message.p, put, value);
        pConnection->Send(message);
    };
    auto tileTrigger = [&]() {
        if (param0 == state.m_lastTriggerX && param1 == state.m_lastTriggerZ) {
            return;
        }
        state.m_lastTriggerX = param0;
        state.m_lastTriggerZ = param1;
        m_services.m_pScene->SetActiveTile(GetCurrentLevel(), GetMapBaseX() + param0, GetMapBaseZ() + param1);
        m_services.m_pEntities->RunPlayerTrigger(TRIGGER_TILE, GetLocalPlayerIndex(), ACTION_BUDGET);
    };
    auto rememberItem = [&]() {
        state.m_pLastUsedComponent = pComponent;
        state.m_lastUsedCounter = 0;
        state.m_lastUsedSlot = param0;
    };

    if (const ActionRow* pRow = FindActionRow(code)) {
        const Family family = pRow->m_family;
        bool run = true;
        LocInfo loc;
        NPC* pNpc = nullptr;
        if (family == Family::LOC) {
            loc = MakeLocInfo(target.m_typecode);
            if (loc.m_pType == nullptr) {
                g_menuActionWarnings.Warn("no location type for typecode %lld", static_cast<long long>(target.m_typecode));
                run = false;
            }
        } else if (family == Family::NPC) {
            pNpc = GetNpc(uint32_t(identifier));
            if (pNpc != nullptr && pNpc->m_type == nullptr) {
                g_menuActionWarnings.Warn("NPC %d has no type", identifier);
            }
            run = pNpc != nullptr && pNpc->m_type != nullptr;
        } else if (family == Family::PLAYER) {
            run = uint32_t(identifier) < uint32_t(PLAYER_SLOTS) &&
                  m_entities.GetPlayer(uint32_t(identifier)) != nullptr;
        } else if (family == Family::COMPONENT) {
            run = pComponent != nullptr;
        }
        if (run) {
            if (IsWorldFamily(family)) {
                tileTrigger();
            }
            sendRow(*pRow, pComponent != nullptr ? pComponent->m_objectId : -1);
            switch (family) {
            case Family::LOC: RunLocOpTrigger(identifier, target.m_typecode); break;
            case Family::NPC:
                // The trigger runs only while the slot still holds the NPC.
                if (NPC* pStill = GetNpc(uint32_t(identifier)); pStill != nullptr && pStill->m_type != nullptr) {
                    m_services.m_pEntities->RunNpcTrigger(TRIGGER_NPC_OP, identifier, pStill->m_type->id,
                                                          pStill->m_type->category, ACTION_BUDGET);
                }
                break;
            case Family::PLAYER:
                if (m_entities.GetPlayer(uint32_t(identifier)) != nullptr) {
                    m_services.m_pEntities->RunPlayerTrigger(TRIGGER_PLAYER_OP, identifier, ACTION_BUDGET);
                }
                break;
            case Family::OBJ: RunObjOpTrigger(target); break;
            case Family::ITEM: rememberItem(); break;
            case Family::COMPONENT: break;
            }
        }
    } else {
        switch (code) {
        case 1002: { // examine a location
            const LocInfo loc = MakeLocInfo(target.m_typecode);
            if (loc.m_pType == nullptr) {
                g_menuActionWarnings.Warn("no location type for typecode %lld", static_cast<long long>(target.m_typecode));
                break;
            }
            sendOne(KIND_EXAMINE_LOC, Put::U16_LE_ADD, identifier);
            RunLocOpTrigger(identifier, target.m_typecode);
            break;
        }
        case 1003: { // examine an NPC: its variant when it has variants
            NPC* pNpc = GetNpc(uint32_t(identifier));
            if (pNpc == nullptr) {
                break;
            }
            if (pNpc->m_type == nullptr) {
                g_menuActionWarnings.Warn("NPC %d has no type", identifier);
                break;
            }
            vmk::shared_ptr<tidemark::NpcType> pExamined = pNpc->m_type;
            if (!pExamined->multiNpcs.empty()) {
                pExamined = pExamined->GetMultiNpc();
            }
            if (pExamined == nullptr) {
                break;
            }
            sendOne(KIND_EXAMINE_NPC, Put::U16_LE_ADD, pExamined->id);
            m_services.m_pEntities->RunNpcTrigger(TRIGGER_NPC_OP, identifier, pNpc->m_type->id,
                                                  pNpc->m_type->category, ACTION_BUDGET);
            break;
        }
        case 1004: // examine a ground object
            SendExamineObj(identifier);
            RunObjOpTrigger(target);
            break;
        case 1005: { // examine an item: a large stack is told locally
            int32_t count = 0;
            if (pComponent != nullptr && param0 >= 0 && size_t(param0) < pComponent->m_inventoryCounts.size()) {
                count = pComponent->m_inventoryCounts[size_t(param0)];
            }
            if (pComponent != nullptr && count >= EXAMINE_COUNT_LOCAL) {
                const vmk::shared_ptr<tidemark::ObjType> pObj = tidemark::ObjType::Get(identifier);
                vmk::string text;
                FormatString(text, "%ix%s", count, pObj != nullptr ? pObj->name.c_str() : "null");
                AddMessage(CHAT_TYPE_EXAMINE, "", text);
            } else {
                SendExamineObj(identifier);
            }
            rememberItem();
            break;
        }
        case 23: { // walk here
            if (pMenu != nullptr && pMenu->IsOpen()) {
                tidemark::World::SetClickWanted();
            } else {
                int32_t x = param0;
                int32_t y = param1;
                if (const tidemark::KVRPixToolkit* pToolkit = GetToolkit()) {
                    pToolkit->GetTarget().CanvasSizeToScreen(param0, param1, x, y);
                }
                tidemark::World::RequestClick(x, y, true);
            }
            break;
        }
        case 24: // plain button
            if (pComponent != nullptr && (pComponent->m_contentType < 1 || RunButtonContentType(pComponent->m_contentType))) {
                sendOne(KIND_BUTTON, Put::I32, param1);
            }
            break;
        case 25: { // target button: enter target mode and keep it
            if (pComponent == nullptr || pMenu == nullptr) {
                return;
            }
            pMenu->LeaveTargetMode();
            const int32_t mask = (GetComponentEvents(*pComponent) >> 11) & 0x3F;
            pMenu->EnterTargetMode(param1, param0, mask, pComponent->m_objectId);
            selection.m_itemSelected = false;
            vmk::string verb = GetTargetVerb(*pComponent);
            if (verb.empty()) {
                verb = "null";
            }
            vmk::string name;
            if (pComponent->m_isNewFormat) {
                name = pComponent->m_name;
                name += tidemark::MakeColourTag(0xFFFFFF);
            } else {
                name = tidemark::MakeColourTag(0x00FF00);
                name += pComponent->m_targetName;
                name += tidemark::MakeColourTag(0xFFFFFF);
            }
            pMenu->SetTargetTexts(verb, name);
            return;
        }
        case 26: CloseInterfaces(); break;
        case 28:
        case 29: { // toggle and select buttons
            sendOne(KIND_BUTTON, Put::I32, param1);
            if (pComponent == nullptr || pComponent->m_conditionScripts.empty()) {
                break;
            }
            const vmk::vector<int32_t>& script = pComponent->m_conditionScripts[0];
            if (script.size() < 2 || script[0] != VALUE_OP_READ_VARP) {
                break;
            }
            const int32_t v = script[1];
            tidemark::VarpValueArray& varps = GetVarpValues();
            if (uint32_t(v) >= varps.size()) {
                g_menuActionWarnings.Warn("button variable %d outside 0 to %zu", v, varps.size() - 1);
                break;
            }
            if (code == 28) {
                varps[size_t(v)] = int32_t(1u - uint32_t(varps[size_t(v)]));
                OnVarpChanged(v);
            } else {
                if (pComponent->m_conditionValues.empty()) {
                    g_menuActionWarnings.Warn("select button without a condition value");
                    break;
                }
                const int32_t wanted = pComponent->m_conditionValues[0];
                if (varps[size_t(v)] != wanted) {
                    varps[size_t(v)] = wanted;
                    OnVarpChanged(v);
                }
            }
            break;
        }
        case 30: // pause button
            if (m_interfaceMounts.m_pendingContinueComponent == InterfaceMounts::NO_COMPONENT && pComponent != nullptr) {
                SendContinue(param1, param0);
                m_interfaceMounts.m_pendingContinueComponent = param1;
                InvalidateComponent(*pComponent);
            }
            break;
        case 38: { // select an item for use on something else
            if (pMenu != nullptr) {
                pMenu->LeaveTargetMode();
            }
            const vmk::shared_ptr<tidemark::ObjType> pObj = tidemark::ObjType::Get(identifier);
            if (pObj == nullptr) {
                g_menuActionWarnings.Warn("no object type %d to select", identifier);
                state.m_selectedName = "null";
            } else {
                state.m_selectedName = tidemark::MakeColourTag(0xFF9040);
                state.m_selectedName += pObj->name;
                state.m_selectedName += tidemark::MakeColourTag(0xFFFFFF);
            }
            selection.m_itemSelected = true;
            selection.m_selectedSlot = param0;
            selection.m_selectedComponent = param1;
            state.m_selectedObj = identifier;
            if (pComponent != nullptr) {
                InvalidateComponent(*pComponent);
            }
            return;
        }
        case 57:
        case 1007: DoComponentOp(identifier, pComponent, target.m_text); break;
        case 1850:
        case 1851:
        case 1852:
        case 1853:
        case 1854: {
            ScriptRunnerImpl& runner = GetScripts().GetRunner();
            bool runs = true;
            if (code == 1850) {
                NPC* pNpc = GetNpc(uint32_t(identifier));
                runs = pNpc != nullptr;
                if (runs) {
                    runner.SetActiveNpc(identifier);
                }
            } else if (code == 1851) {
                runner.SetActiveLoc(MakeLocInfo(target.m_typecode));
            } else if (code == 1852) {
                const TypecodeParts parts = SplitTypecode(target.m_typecode);
                vmk::shared_ptr<GroundObject> pFound;
                if (IsInsideArea(parts.m_level, parts.m_x, parts.m_z)) {
                    for (const vmk::shared_ptr<GroundObject>& pObject :
                         GetGroundObjList(parts.m_level, parts.m_x, parts.m_z)) {
                        if (pObject->m_id == parts.m_id && pObject->m_count == target.m_objectKey) {
                            pFound = pObject;
                            break;
                        }
                    }
                }
                runner.SetActiveObj(game::Coord{parts.m_level, parts.m_x, parts.m_z}, pFound);
            } else if (code == 1853) {
                runs = uint32_t(identifier) < uint32_t(PLAYER_SLOTS) &&
                       m_entities.GetPlayer(uint32_t(identifier)) != nullptr;
                if (runs) {
                    runner.SetActivePlayer(identifier);
                }
            } else {
                const int32_t level = tidemark::World::GetClickedLevel();
                const int32_t x = tidemark::World::GetClickedX();
                const int32_t z = tidemark::World::GetClickedZ();
                runs = IsInsideArea(level, x, z);
                if (runs) {
                    runner.SetActiveTile(ClientBuild::GetRenderLevel(level, x, z), GetMapBaseX() + x,
                                         GetMapBaseZ() + z);
                }
            }
            if (runs) {
                HookRequest request;
                request.m_args.push_back(tidemark::HookArg::Integer(param0));
                request.m_triggerKind = SCRIPT_OPTION_TRIGGER + (code - 1850);
                runner.RunScript(request, ACTION_BUDGET);
            }
            break;
        }
        case 1008:
        case 1009:
        case 1010:
        case 1011:
        case 1012: DoWorldMapElementOption(code, identifier, param0, param1); break;
        default: break; // 27, 1006 and unknown codes: the ending only
        }
    }

    // The ending: the selection and target mode end, and the item last used
    // is redrawn.
    if (selection.m_itemSelected) {
        selection.m_itemSelected = false;
        if (pComponent != nullptr) {
            InvalidateComponent(*pComponent);
        }
    }
    if (pMenu != nullptr && pMenu->IsTargetMode()) {
        pMenu->LeaveTargetMode();
    }
    if (state.m_pLastUsedComponent != nullptr && state.m_lastUsedCounter == 0) {
        InvalidateComponent(*state.m_pLastUsedComponent);
    }
}

void Client::RunLocOpTrigger(int32_t locId, int64_t typecode)
{
    LocInfo loc = MakeLocInfo(typecode);
    if (loc.m_pType == nullptr || tidemark::LocType::Get(locId) == nullptr) {
        return;
    }
    m_services.m_pScene->RunLocTrigger(TRIGGER_LOC_OP, loc, ACTION_BUDGET);
}

void Client::RunObjOpTrigger(const MinimenuTargetPart& target)
{
    const TypecodeParts parts = SplitTypecode(target.m_typecode);
    if (!IsInsideArea(parts.m_level, parts.m_x, parts.m_z)) {
        return;
    }
    for (const vmk::shared_ptr<GroundObject>& pObject : GetGroundObjList(parts.m_level, parts.m_x, parts.m_z)) {
        if (pObject->m_id == parts.m_id && pObject->m_count == target.m_objectKey) {
            const vmk::shared_ptr<tidemark::ObjType> pType = tidemark::ObjType::Get(pObject->m_id);
            m_services.m_pScene->RunGroundObjTrigger(TRIGGER_OBJ_OP, parts.m_level, parts.m_x, parts.m_z, pObject,
                                                     pType != nullptr ? pType->groundScriptArg : -1, ACTION_BUDGET);
            return;
        }
    }
}

void Client::SendExamineObj(int32_t objId)
{
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(KIND_EXAMINE_OBJ, pConnection->GetOutboundCipher());
    message.p.PutUInt16(uint16_t(objId));
    pConnection->Send(message);
}

bool Client::RunButtonContentType(int32_t contentType)
{
    if (contentType == 205) {
        m_session.SetLogoutCountdown(LOGOUT_REQUEST_TICKS);
        return true;
    }
    if (contentType >= 300 && contentType <= 313) {
        m_designAppearance.ChangeKit((contentType - 300) / 2, (contentType & 1) != 0,
                                     PlayerAppearance::KitCatalogue::FromRecords());
        return false;
    }
    if (contentType >= 314 && contentType <= 323) {
        const int32_t index = (contentType - 314) / 2;
        m_designAppearance.ChangeColour(index, (contentType & 1) != 0,
                                        PlayerRecolourTables::GetColourCounts()[size_t(index)]);
        return false;
    }
    if (contentType == 324 || contentType == 325) {
        m_designAppearance.SetGender(contentType == 325, PlayerAppearance::KitCatalogue::FromRecords());
        return false;
    }
    if (contentType == 326) {
        SendAppearanceDesign();
        return true;
    }
    return false;
}

void Client::CloseInterfaces()
{
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED) {
        tidemark::ClientMessage message = tidemark::ClientMessage::Create(KIND_CLOSE, pConnection->GetOutboundCipher());
        pConnection->Send(message);
    }
    ScriptRunnerImpl* pRunner = m_pScripts != nullptr ? &m_pScripts->GetRunner() : nullptr;
    if (pRunner != nullptr) {
        pRunner->m_closingInterfaces = 1;
    }
    // Collected first: closing changes the mounts.
    vmk::vector<int32_t> closing;
    for (const auto& [component, mount] : m_interfaceMounts.m_openSubInterfaces) {
        if (mount.m_type == 0 || mount.m_type == 3) {
            closing.push_back(component);
        }
    }
    for (const int32_t component : closing) {
        if (const InterfaceMounts::Mount* pMount = m_interfaceMounts.FindMount(component)) {
            m_interfaceMounts.CloseSubInterface(component, pMount->m_interfaceId, true);
        }
    }
    m_interfaceMounts.ReleasePendingContinue();
    if (pRunner != nullptr) {
        pRunner->m_closingInterfaces = 0;
    }
}

} // namespace zun
