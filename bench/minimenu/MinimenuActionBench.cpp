// The minimenu's action executor over a logged-in connection to a loopback
// server that drops what it reads: 100 world and item actions (location,
// NPC, player and ground-object options with their look-ups, the tile and
// option triggers; options on inventory items) per iteration, against the
// same messages written with raw packet writes of the same sizes and
// values. Goal: at least half the raw writes' speed (ratio >= 0.5). Both
// sides send through the connection and take its written packets back.

#include "bench/gameserver/DispatchHarness.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/minimenu/MinimenuActionState.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <vector>

namespace {

using zun::benchdispatch::TickServer;

constexpr int32_t BASE_X = 3200;
constexpr int32_t BASE_Z = 3100;
constexpr int32_t LOCAL_INDEX = 5;
constexpr int32_t LOC_ID = 1234;
constexpr int32_t NPC_INDEX = 9;
constexpr int32_t NPC_TYPE = 77;
constexpr int32_t PLAYER_INDEX = 40;
constexpr int32_t GROUND_OBJ = 4151;
constexpr int32_t COMPONENT_ID = 0x00450006;
constexpr int32_t ITEM = 995;
constexpr int32_t ACTIONS = 100;

enum class Family { LOC, NPC, PLAYER, OBJ, ITEM };

// An option code, the message it sends and what it is about.
struct Code {
    int32_t m_code;
    int32_t m_kind;
    Family m_family;
};

constexpr Code CODES[] = {
    {3, 38, Family::LOC},     {4, 23, Family::LOC},     {5, 10, Family::LOC},     {6, 82, Family::LOC},
    {1001, 1, Family::LOC},   {9, 91, Family::NPC},     {10, 97, Family::NPC},    {11, 53, Family::NPC},
    {12, 46, Family::NPC},    {13, 67, Family::NPC},    {44, 16, Family::PLAYER}, {45, 65, Family::PLAYER},
    {46, 36, Family::PLAYER}, {47, 28, Family::PLAYER}, {48, 31, Family::PLAYER}, {49, 87, Family::PLAYER},
    {50, 42, Family::PLAYER}, {51, 55, Family::PLAYER}, {18, 26, Family::OBJ},    {19, 27, Family::OBJ},
    {20, 62, Family::OBJ},    {21, 51, Family::OBJ},    {22, 30, Family::OBJ},    {33, 79, Family::ITEM},
    {34, 88, Family::ITEM},   {35, 58, Family::ITEM},   {36, 18, Family::ITEM},   {37, 56, Family::ITEM},
    {39, 22, Family::ITEM},   {40, 59, Family::ITEM},   {41, 78, Family::ITEM},   {42, 73, Family::ITEM},
    {43, 99, Family::ITEM},
};

struct Action {
    const Code* m_pCode;
    int32_t m_param0;
    int32_t m_param1;
    int32_t m_identifier;
    int64_t m_typecode;
};

// The mix: every code in turn, world actions on tiles that change (so the
// tile trigger runs), item actions on slots of one inventory.
std::vector<Action> MakeActions()
{
    std::vector<Action> actions;
    for (int32_t i = 0; i < ACTIONS; ++i) {
        const Code& code = CODES[size_t(i) % std::size(CODES)];
        const int32_t x = 10 + i % 7;
        const int32_t z = 20 + i % 5;
        Action action{&code, x, z, 0, -1};
        switch (code.m_family) {
        case Family::LOC:
            action.m_identifier = LOC_ID;
            action.m_typecode = int64_t(x) | int64_t(z) << 7 | int64_t(LOC_ID) << 20 | int64_t(2) << 52;
            break;
        case Family::NPC: action.m_identifier = NPC_INDEX; break;
        case Family::PLAYER: action.m_identifier = PLAYER_INDEX; break;
        case Family::OBJ:
            action.m_identifier = GROUND_OBJ;
            action.m_typecode = int64_t(x) | int64_t(z) << 7 | int64_t(GROUND_OBJ) << 20;
            break;
        case Family::ITEM:
            action.m_param0 = i % 28;
            action.m_param1 = COMPONENT_ID;
            action.m_identifier = ITEM;
            break;
        }
        actions.push_back(action);
    }
    return actions;
}

// The location type the location options look up.
void ServeRecords()
{
    // Kept for the program's life: the archive reads through its loader.
    static zun::testcontent::ConfigArchive* s_pConfig = [] {
        auto* pConfig = new zun::testcontent::ConfigArchive;
        zun::testcontent::LocFields door;
        door.name = "Door";
        pConfig->Add(zun::tidemark::ConfigGroups::LOC, LOC_ID, zun::testcontent::ConfigRecord(door));
        zun::tidemark::LocType::SetProvider(pConfig->OpenLoaded(), nullptr, false);
        return pConfig;
    }();
    (void)s_pConfig;
}

// A client in the game with the local player, an NPC, a player and a
// ground object on every tile the mix uses.
std::unique_ptr<zun::Client> MakeWorldClient()
{
    ServeRecords();
    std::unique_ptr<zun::Client> pClient = zun::benchdispatch::MakeClient();
    zun::Client& client = *pClient;
    client.GetBuildArea().SetMapBase(BASE_X, BASE_Z);
    client.GetEntities().SetLocalPlayer(vmk::make_shared<zun::Player>());
    client.GetEntities().SetLocalPlayerIndex(LOCAL_INDEX);
    client.GetEntities().SetPlayer(LOCAL_INDEX, client.GetLocalPlayer());
    client.GetEntities().SetPlayer(PLAYER_INDEX, vmk::make_shared<zun::Player>());
    auto pNpc = vmk::make_shared<zun::NPC>(NPC_INDEX);
    pNpc->m_type = vmk::make_shared<zun::tidemark::NpcType>(NPC_TYPE);
    client.GetEntities().SetNpc(NPC_INDEX, pNpc);
    for (int32_t x = 10; x < 17; ++x) {
        for (int32_t z = 20; z < 25; ++z) {
            client.GetGroundObjList(0, x, z).push_back(vmk::make_shared<zun::GroundObject>(GROUND_OBJ, 1));
        }
    }
    client.GetTouchInput().m_keyHeld[82] = 1;
    return pClient;
}

void MinimenuActionsOurs(benchmark::State& state)
{
    std::unique_ptr<zun::Client> pClient = MakeWorldClient();
    TickServer server({}, TickServer::Mode::DRAIN);
    vmk::unique_ptr<zun::tidemark::ServerConnection> pConnection = zun::benchdispatch::LogIn(state, server);
    if (pConnection == nullptr) {
        return;
    }
    zun::tidemark::ServerConnection& connection = *pConnection;
    pClient->SetServerConnection(std::move(pConnection));
    auto pInventory = vmk::make_shared<zun::tidemark::IfType>(COMPONENT_ID);
    pInventory->m_inventoryIds.assign(28, ITEM);
    pInventory->m_inventoryCounts.assign(28, 1);
    const vmk::shared_ptr<zun::tidemark::IfType> none;
    const std::vector<Action> actions = MakeActions();
    for (auto _ : state) {
        for (const Action& action : actions) {
            const bool item = action.m_pCode->m_family == Family::ITEM;
            pClient->DoMinimenuAction(action.m_param0, action.m_param1, action.m_pCode->m_code, action.m_identifier,
                                      zun::MinimenuTargetPart{"", action.m_typecode, 0}, item ? pInventory : none);
        }
        connection.ProcessEvents();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * ACTIONS);
    pClient->SetServerConnection(nullptr);
}

// The same messages: the kind, then the columns' values at their widths.
void MinimenuActionsRaw(benchmark::State& state)
{
    TickServer server({}, TickServer::Mode::DRAIN);
    vmk::unique_ptr<zun::tidemark::ServerConnection> pConnection = zun::benchdispatch::LogIn(state, server);
    if (pConnection == nullptr) {
        return;
    }
    zun::tidemark::ServerConnection& connection = *pConnection;
    const std::vector<Action> actions = MakeActions();
    const int32_t key = 1;
    for (auto _ : state) {
        for (const Action& action : actions) {
            zun::tidemark::ClientMessage message =
                zun::tidemark::ClientMessage::Create(action.m_pCode->m_kind, connection.GetOutboundCipher());
            zun::Packet& p = message.p;
            switch (action.m_pCode->m_family) {
            case Family::LOC:
            case Family::OBJ:
                p.PutUInt16(uint16_t(BASE_X + action.m_param0));
                p.PutUInt16(uint16_t(BASE_Z + action.m_param1));
                p.PutUInt8(uint8_t(key));
                p.PutUInt16(uint16_t(action.m_identifier));
                break;
            case Family::NPC:
            case Family::PLAYER:
                p.PutUInt16(uint16_t(action.m_identifier));
                p.PutUInt8(uint8_t(key));
                break;
            case Family::ITEM:
                p.PutInt32(action.m_param1);
                p.PutUInt16(uint16_t(action.m_identifier));
                p.PutUInt16(uint16_t(action.m_param0));
                break;
            }
            connection.Send(message);
        }
        connection.ProcessEvents();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * ACTIONS);
}

} // namespace

BENCHMARK(MinimenuActionsOurs)->Name("MinimenuActions/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(MinimenuActionsRaw)->Name("MinimenuActions/base:raw")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
