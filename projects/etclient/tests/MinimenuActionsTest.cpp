// The minimenu's action executor over a real connection to the test game
// server: every action code's message decoded by the server's own reading,
// and the triggers, selection, target mode and buttons, connected or not.

#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientServices.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/state/ChatHistory.h"
#include "projects/etclient/state/ChatMessage.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "projects/etclient/tests/ZoneTestSupport.h"
#include "tests/support/gamepeer/PeerPayloadReader.h"
#include "tests/support/script/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using test::PeerPayloadReader;

// What the executor's triggers did, in order.
using ActionLog = std::vector<std::string>;

class LoggingScene final : public SceneService {
public:
    explicit LoggingScene(ActionLog& log) : m_log(log) {}
    void SetActiveTile(int32_t level, int32_t x, int32_t z) override
    {
        m_log.push_back("tile " + std::to_string(level) + " " + std::to_string(x) + " " + std::to_string(z));
    }
    void RunLocTrigger(int32_t trigger, const LocInfo& loc, int32_t budget) override
    {
        m_log.push_back("loc " + std::to_string(trigger) + " " + std::to_string(loc.m_pType->id) + " at " +
                        std::to_string(loc.m_x) + "," + std::to_string(loc.m_z) + " layer " +
                        std::to_string(loc.m_layer) + " budget " + std::to_string(budget));
    }
    void RunGroundObjTrigger(int32_t trigger, int32_t level, int32_t x, int32_t z,
                             const vmk::shared_ptr<GroundObject>& object, int32_t, int32_t) override
    {
        m_log.push_back("obj " + std::to_string(trigger) + " " + std::to_string(object->m_id) + " at " +
                        std::to_string(level) + "," + std::to_string(x) + "," + std::to_string(z));
    }

private:
    ActionLog& m_log;
};

class LoggingEntities final : public EntityService {
public:
    explicit LoggingEntities(ActionLog& log) : m_log(log) {}
    void RunNpcTrigger(int32_t trigger, int32_t npcIndex, int32_t typeId, int32_t category, int32_t) override
    {
        m_log.push_back("npc " + std::to_string(trigger) + " " + std::to_string(npcIndex) + " type " +
                        std::to_string(typeId) + " cat " + std::to_string(category));
    }
    void RunPlayerTrigger(int32_t trigger, int32_t playerIndex, int32_t) override
    {
        m_log.push_back("player " + std::to_string(trigger) + " " + std::to_string(playerIndex));
    }

private:
    ActionLog& m_log;
};

constexpr int32_t BASE_X = 3200;
constexpr int32_t BASE_Z = 3100;
constexpr int32_t TILE_X = 10;
constexpr int32_t TILE_Z = 20;
constexpr int32_t X = BASE_X + TILE_X;
constexpr int32_t Z = BASE_Z + TILE_Z;
constexpr int32_t LOCAL_INDEX = 5;
constexpr int32_t LOC_ID = 1234;
constexpr int32_t NPC_INDEX = 9;
constexpr int32_t NPC_TYPE = 77;
constexpr int32_t NPC_CATEGORY = 4;
constexpr int32_t PLAYER_INDEX = 40;
constexpr int32_t GROUND_OBJ = 4151;
constexpr int32_t GROUND_KEY = 3;
constexpr int32_t PEBBLE = 995;
constexpr int32_t SEL_SLOT = 7;
constexpr int32_t SEL_COMP = 0x01230004;
constexpr int32_t TGT_COMP = 0x02340005;
constexpr int32_t TGT_SUB = 3;
constexpr int32_t TGT_OBJ = 4150;
constexpr int32_t SLOT = 6;
constexpr int32_t COMP = 0x00450006;
constexpr int32_t COMP_OBJ = 555;
constexpr int32_t KEY82 = 1;

constexpr int64_t LOC_TYPECODE =
    int64_t(TILE_X) | int64_t(TILE_Z) << 7 | int64_t(LOC_ID) << 20 | int64_t(2) << 52;
constexpr int64_t OBJ_TYPECODE = int64_t(TILE_X) | int64_t(TILE_Z) << 7 | int64_t(GROUND_OBJ) << 20;

class MinimenuActionsTest : public ConnectedClientHarness {
protected:
    void SetUp() override
    {
        ConnectedClientHarness::SetUp();
        testcontent::LocFields door;
        door.name = "Door";
        m_records.Loc(LOC_ID, door);
        testcontent::ObjFields pebble;
        pebble.name = "Pebble";
        m_records.Obj(PEBBLE, pebble);
        testcontent::ObjFields coins;
        coins.name = "Coins";
        m_records.Obj(GROUND_OBJ, coins);
        m_records.Serve();

        m_pClient.reset(); // one client at a time
        ClientServices services = ClientServices::MakeNull();
        services.m_pScene = vmk::make_unique<LoggingScene>(m_log);
        services.m_pEntities = vmk::make_unique<LoggingEntities>(m_log);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->GetSession().SetLastLogicPassMs(client_test::g_nowMs);
        Client& client = *m_pClient;
        client.GetBuildArea().SetMapBase(BASE_X, BASE_Z);
        client.GetEntities().SetLocalPlayer(vmk::make_shared<Player>());
        client.GetEntities().SetLocalPlayerIndex(LOCAL_INDEX);
        client.GetEntities().SetPlayer(LOCAL_INDEX, client.GetLocalPlayer());
        client.GetEntities().SetPlayer(PLAYER_INDEX, vmk::make_shared<Player>());
        auto pNpc = vmk::make_shared<NPC>(NPC_INDEX);
        pNpc->m_type = vmk::make_shared<tidemark::NpcType>(NPC_TYPE);
        pNpc->m_type->category = NPC_CATEGORY;
        client.GetEntities().SetNpc(NPC_INDEX, pNpc);
        client.GetGroundObjList(0, TILE_X, TILE_Z).push_back(vmk::make_shared<GroundObject>(GROUND_OBJ, GROUND_KEY));
        client.CreateMinimenu(nullptr, {});
        client.GetTouchInput().m_keyHeld[82] = KEY82;

        m_pComponent = vmk::make_shared<tidemark::IfType>(COMP);
        m_pComponent->m_id = COMP;
        m_pComponent->m_objectId = COMP_OBJ;
        m_pComponent->m_inventoryIds.assign(10, 0);
        m_pComponent->m_inventoryCounts.assign(10, 0);
    }
    void TearDown() override
    {
        m_pComponent = nullptr;
        ConnectedClientHarness::TearDown();
        zonetest::ZoneRecords::Drop();
    }

    // The selected item and the target mode every table row may read.
    void Select()
    {
        InterfaceDrawState& draw = m_pClient->GetInterfaceDraw();
        draw.m_itemSelected = true;
        draw.m_selectedSlot = SEL_SLOT;
        draw.m_selectedComponent = SEL_COMP;
        m_pClient->GetMinimenuActionState().m_selectedObj = PEBBLE;
        m_pClient->GetMinimenu()->EnterTargetMode(TGT_COMP, TGT_SUB, 0, TGT_OBJ);
    }
    void Act(int32_t code, int32_t param0, int32_t param1, int32_t identifier, int64_t typecode = -1,
             int32_t key = 0, const vmk::shared_ptr<tidemark::IfType>& pComponent = {})
    {
        m_pClient->DoMinimenuAction(param0, param1, code, identifier, MinimenuTargetPart{"", typecode, key},
                                    pComponent);
    }
    std::vector<test::PeerClientMessage> Receive(size_t count)
    {
        EXPECT_TRUE(m_peer.WaitForClientMessages(int(count)));
        return m_peer.GetClientMessages();
    }

    ActionLog m_log;
    zonetest::ZoneRecords m_records;
    vmk::shared_ptr<tidemark::IfType> m_pComponent;
};

// How the server reads one field.
enum class Read { U8, U8A, U8N, U8S, U16, U16A, U16L, U16LA, I32, I32L, I32M, I32I };

struct Field {
    Read read;
    int64_t value;
};

int64_t ReadField(PeerPayloadReader& reader, Read read)
{
    switch (read) {
    case Read::U8: return reader.U8();
    case Read::U8A: return reader.U8Add();
    case Read::U8N: return reader.U8Neg();
    case Read::U8S: return reader.U8Sub();
    case Read::U16: return reader.U16();
    case Read::U16A: return reader.U16Add();
    case Read::U16L: return reader.U16LE();
    case Read::U16LA: return reader.U16LEAdd();
    case Read::I32: return reader.I32();
    case Read::I32L: return reader.I32LE();
    case Read::I32M: return reader.I32ME();
    case Read::I32I: return reader.I32IME();
    }
    return -1;
}

int64_t Mask(Read read, int64_t value)
{
    switch (read) {
    case Read::U8:
    case Read::U8A:
    case Read::U8N:
    case Read::U8S: return value & 0xFF;
    case Read::U16:
    case Read::U16A:
    case Read::U16L:
    case Read::U16LA: return value & 0xFFFF;
    default: return int32_t(value);
    }
}

enum class Subject { LOC, NPC, PLAYER, OBJ, ITEM, COMPONENT };

struct Row {
    int32_t code;
    int32_t kind;
    Subject subject;
    std::vector<Field> fields;
};

TEST_F(MinimenuActionsTest, EveryCodeSendsItsFieldsInWireOrderAsTheServerReadsThem)
{
    using R = Read;
    const std::vector<Row> rows = {
        {1, 49, Subject::LOC, {{R::U16, X}, {R::U16LA, PEBBLE}, {R::U16, LOC_ID}, {R::U16LA, SEL_SLOT}, {R::U16A, Z}, {R::U8A, KEY82}, {R::I32I, SEL_COMP}}},
        {2, 103, Subject::LOC, {{R::U16A, X}, {R::U16LA, LOC_ID}, {R::U8N, KEY82}, {R::I32L, TGT_COMP}, {R::U16A, Z}, {R::U16, TGT_SUB}, {R::U16, TGT_OBJ}}},
        {3, 38, Subject::LOC, {{R::U16LA, Z}, {R::U16L, X}, {R::U8N, KEY82}, {R::U16, LOC_ID}}},
        {4, 23, Subject::LOC, {{R::U8, KEY82}, {R::U16, Z}, {R::U16L, X}, {R::U16LA, LOC_ID}}},
        {5, 10, Subject::LOC, {{R::U16A, Z}, {R::U16LA, LOC_ID}, {R::U8S, KEY82}, {R::U16A, X}}},
        {6, 82, Subject::LOC, {{R::U16LA, LOC_ID}, {R::U16L, Z}, {R::U8, KEY82}, {R::U16LA, X}}},
        {1001, 1, Subject::LOC, {{R::U16A, X}, {R::U8N, KEY82}, {R::U16A, LOC_ID}, {R::U16LA, Z}}},
        {1002, 74, Subject::LOC, {{R::U16LA, LOC_ID}}},
        {7, 54, Subject::NPC, {{R::U16L, SEL_SLOT}, {R::U8N, KEY82}, {R::U16A, PEBBLE}, {R::U16, NPC_INDEX}, {R::I32L, SEL_COMP}}},
        {8, 47, Subject::NPC, {{R::I32L, TGT_COMP}, {R::U16L, TGT_SUB}, {R::U16A, NPC_INDEX}, {R::U16LA, TGT_OBJ}, {R::U8S, KEY82}}},
        {9, 91, Subject::NPC, {{R::U16LA, NPC_INDEX}, {R::U8A, KEY82}}},
        {10, 97, Subject::NPC, {{R::U16A, NPC_INDEX}, {R::U8S, KEY82}}},
        {11, 53, Subject::NPC, {{R::U8A, KEY82}, {R::U16LA, NPC_INDEX}}},
        {12, 46, Subject::NPC, {{R::U8N, KEY82}, {R::U16, NPC_INDEX}}},
        {13, 67, Subject::NPC, {{R::U8S, KEY82}, {R::U16, NPC_INDEX}}},
        {1003, 60, Subject::NPC, {{R::U16LA, NPC_TYPE}}},
        {14, 29, Subject::PLAYER, {{R::U16LA, PLAYER_INDEX}, {R::U16, PEBBLE}, {R::I32, SEL_COMP}, {R::U8S, KEY82}, {R::U16L, SEL_SLOT}}},
        {15, 11, Subject::PLAYER, {{R::U8N, KEY82}, {R::I32L, TGT_COMP}, {R::U16, TGT_SUB}, {R::U16LA, TGT_OBJ}, {R::U16, PLAYER_INDEX}}},
        {44, 16, Subject::PLAYER, {{R::U16, PLAYER_INDEX}, {R::U8, KEY82}}},
        {45, 65, Subject::PLAYER, {{R::U16, PLAYER_INDEX}, {R::U8A, KEY82}}},
        {46, 36, Subject::PLAYER, {{R::U8A, KEY82}, {R::U16A, PLAYER_INDEX}}},
        {47, 28, Subject::PLAYER, {{R::U16A, PLAYER_INDEX}, {R::U8S, KEY82}}},
        {48, 31, Subject::PLAYER, {{R::U16L, PLAYER_INDEX}, {R::U8S, KEY82}}},
        {49, 87, Subject::PLAYER, {{R::U8, KEY82}, {R::U16A, PLAYER_INDEX}}},
        {50, 42, Subject::PLAYER, {{R::U8N, KEY82}, {R::U16, PLAYER_INDEX}}},
        {51, 55, Subject::PLAYER, {{R::U16, PLAYER_INDEX}, {R::U8, KEY82}}},
        {16, 71, Subject::OBJ, {{R::I32I, SEL_COMP}, {R::U16LA, GROUND_OBJ}, {R::U16, X}, {R::U16LA, SEL_SLOT}, {R::U16, Z}, {R::U16L, PEBBLE}, {R::U8, KEY82}}},
        {17, 101, Subject::OBJ, {{R::U8, KEY82}, {R::I32, TGT_COMP}, {R::U16, Z}, {R::U16LA, TGT_OBJ}, {R::U16L, X}, {R::U16A, GROUND_OBJ}, {R::U16, TGT_SUB}}},
        {18, 26, Subject::OBJ, {{R::U16LA, GROUND_OBJ}, {R::U16LA, X}, {R::U16, Z}, {R::U8N, KEY82}}},
        {19, 27, Subject::OBJ, {{R::U16L, X}, {R::U16LA, GROUND_OBJ}, {R::U16LA, Z}, {R::U8, KEY82}}},
        {20, 62, Subject::OBJ, {{R::U16LA, GROUND_OBJ}, {R::U16A, Z}, {R::U8A, KEY82}, {R::U16A, X}}},
        {21, 51, Subject::OBJ, {{R::U16A, X}, {R::U16A, Z}, {R::U16L, GROUND_OBJ}, {R::U8S, KEY82}}},
        {22, 30, Subject::OBJ, {{R::U16, X}, {R::U16A, Z}, {R::U16L, GROUND_OBJ}, {R::U8A, KEY82}}},
        {1004, 41, Subject::OBJ, {{R::U16, GROUND_OBJ}}},
        {31, 48, Subject::ITEM, {{R::U16LA, SEL_SLOT}, {R::U16A, PEBBLE}, {R::I32I, SEL_COMP}, {R::U16A, SLOT}, {R::U16, PEBBLE}, {R::I32, COMP}}},
        {32, 57, Subject::ITEM, {{R::U16A, SLOT}, {R::U16LA, TGT_SUB}, {R::U16, PEBBLE}, {R::I32M, TGT_COMP}, {R::I32I, COMP}}},
        {33, 79, Subject::ITEM, {{R::I32L, COMP}, {R::U16, SLOT}, {R::U16, PEBBLE}}},
        {34, 88, Subject::ITEM, {{R::I32, COMP}, {R::U16, PEBBLE}, {R::U16L, SLOT}}},
        {35, 58, Subject::ITEM, {{R::I32, COMP}, {R::U16, PEBBLE}, {R::U16LA, SLOT}}},
        {36, 18, Subject::ITEM, {{R::I32I, COMP}, {R::U16, PEBBLE}, {R::U16A, SLOT}}},
        {37, 56, Subject::ITEM, {{R::I32, COMP}, {R::U16LA, PEBBLE}, {R::U16A, SLOT}}},
        {39, 22, Subject::ITEM, {{R::U16A, SLOT}, {R::I32L, COMP}, {R::U16A, PEBBLE}}},
        {40, 59, Subject::ITEM, {{R::U16, PEBBLE}, {R::I32, COMP}, {R::U16L, SLOT}}},
        {41, 78, Subject::ITEM, {{R::I32, COMP}, {R::U16LA, PEBBLE}, {R::U16, SLOT}}},
        {42, 73, Subject::ITEM, {{R::I32I, COMP}, {R::U16L, PEBBLE}, {R::U16L, SLOT}}},
        {43, 99, Subject::ITEM, {{R::I32I, COMP}, {R::U16LA, PEBBLE}, {R::U16L, SLOT}}},
        {1005, 41, Subject::ITEM, {{R::U16, PEBBLE}}},
        {58, 15, Subject::COMPONENT, {{R::U16, TGT_OBJ}, {R::U16LA, COMP_OBJ}, {R::U16, SLOT}, {R::U16LA, TGT_SUB}, {R::I32, TGT_COMP}, {R::I32L, COMP}}},
    };
    ConnectClient();
    m_peer.ReceiveClientMessages(int(rows.size()));
    for (const Row& row : rows) {
        Select();
        // Half of them as the deprioritised form, which must act the same.
        const int32_t code = row.code % 2 == 0 ? row.code + 2000 : row.code;
        switch (row.subject) {
        case Subject::LOC: Act(code, TILE_X, TILE_Z, LOC_ID, LOC_TYPECODE); break;
        case Subject::NPC: Act(code, TILE_X, TILE_Z, NPC_INDEX); break;
        case Subject::PLAYER: Act(code, TILE_X, TILE_Z, PLAYER_INDEX); break;
        case Subject::OBJ: Act(code, TILE_X, TILE_Z, GROUND_OBJ, OBJ_TYPECODE, GROUND_KEY); break;
        case Subject::ITEM:
        case Subject::COMPONENT: Act(code, SLOT, COMP, PEBBLE, -1, 0, m_pComponent); break;
        }
    }
    const std::vector<test::PeerClientMessage> sent = Receive(rows.size());
    ASSERT_EQ(sent.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE("code " + std::to_string(row.code));
        EXPECT_EQ(sent[i].m_kind, row.kind);
        PeerPayloadReader reader(sent[i].m_payload);
        for (size_t f = 0; f < row.fields.size(); ++f) {
            EXPECT_EQ(ReadField(reader, row.fields[f].read), Mask(row.fields[f].read, row.fields[f].value))
                << "field " << f;
        }
        EXPECT_TRUE(reader.AtEnd()) << "read " << reader.GetPosition() << " of " << sent[i].m_payload.size();
    }
}

TEST_F(MinimenuActionsTest, TriggersRunWhileDisconnectedAndTheTileTriggerOncePerTile)
{
    // Loc option 1 twice on one tile, then another tile, then the first.
    Act(3, TILE_X, TILE_Z, LOC_ID, LOC_TYPECODE);
    Act(3, TILE_X, TILE_Z, LOC_ID, LOC_TYPECODE);
    Act(9, TILE_X + 1, TILE_Z, NPC_INDEX);
    Act(44, TILE_X, TILE_Z, PLAYER_INDEX);
    Act(18, TILE_X, TILE_Z, GROUND_OBJ, OBJ_TYPECODE, GROUND_KEY);
    // The object key must match: nothing runs for another pile.
    Act(18, TILE_X, TILE_Z, GROUND_OBJ, OBJ_TYPECODE, GROUND_KEY + 1);
    const ActionLog expected = {
        "tile 0 3210 3120",
        "player 47 5",
        "loc 78 1234 at 10,20 layer 2 budget 500000",
        "loc 78 1234 at 10,20 layer 2 budget 500000",
        "tile 0 3211 3120",
        "player 47 5",
        "npc 80 9 type 77 cat 4",
        "tile 0 3210 3120",
        "player 47 5",
        "player 81 40",
        "obj 79 4151 at 0,10,20",
    };
    EXPECT_EQ(m_log, expected);
}

TEST_F(MinimenuActionsTest, EmptySlotsAndMissingTypesRunOnlyTheEnding)
{
    Select();
    Act(9, TILE_X, TILE_Z, NPC_INDEX + 1);               // empty NPC slot
    EXPECT_FALSE(m_pClient->GetInterfaceDraw().m_itemSelected);
    EXPECT_FALSE(m_pClient->GetMinimenu()->IsTargetMode());
    Act(44, TILE_X, TILE_Z, 2047);                       // empty player slot
    Act(44, TILE_X, TILE_Z, 40000);                      // past the player table
    m_pClient->GetEntities().GetNpc(NPC_INDEX)->m_type = nullptr;
    Act(9, TILE_X, TILE_Z, NPC_INDEX);                   // an NPC without a type
    Act(1003, TILE_X, TILE_Z, NPC_INDEX);
    Act(1234, TILE_X, TILE_Z, 0);                        // no such code
    EXPECT_EQ(m_log, ActionLog{});
}

TEST_F(MinimenuActionsTest, UseWithSelectsAnItemUntilTheNextActionSendsAndClearsIt)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(2);
    m_pClient->GetMinimenu()->EnterTargetMode(TGT_COMP, TGT_SUB, 0, TGT_OBJ);
    Act(38, 2, 0x00450001, 4151, -1, 0, m_pComponent);
    Act(38, SEL_SLOT, SEL_COMP, PEBBLE, -1, 0, m_pComponent); // another slot replaces it
    EXPECT_FALSE(m_pClient->GetMinimenu()->IsTargetMode());
    EXPECT_TRUE(m_pClient->GetInterfaceDraw().m_itemSelected);
    EXPECT_EQ(m_pClient->GetMinimenuActionState().m_selectedName, "<col=ff9040>Pebble<col=ffffff>");

    Act(16, TILE_X, TILE_Z, GROUND_OBJ, OBJ_TYPECODE, GROUND_KEY);
    EXPECT_FALSE(m_pClient->GetInterfaceDraw().m_itemSelected);
    // Code 1 without a selection still sends the last one's fields.
    Act(1, TILE_X, TILE_Z, LOC_ID, LOC_TYPECODE);
    const std::vector<test::PeerClientMessage> sent = Receive(2);
    ASSERT_EQ(sent.size(), 2u);
    PeerPayloadReader use(sent[0].m_payload);
    EXPECT_EQ(sent[0].m_kind, 71);
    EXPECT_EQ(use.I32IME(), SEL_COMP);
    EXPECT_EQ(use.U16LEAdd(), uint32_t(GROUND_OBJ));
    EXPECT_EQ(use.U16(), uint32_t(X));
    EXPECT_EQ(use.U16LEAdd(), uint32_t(SEL_SLOT));
    EXPECT_EQ(use.U16(), uint32_t(Z));
    EXPECT_EQ(use.U16LE(), uint32_t(PEBBLE));
    PeerPayloadReader again(sent[1].m_payload);
    EXPECT_EQ(sent[1].m_kind, 49);
    again.U16();
    EXPECT_EQ(again.U16LEAdd(), uint32_t(PEBBLE));
}

TEST_F(MinimenuActionsTest, ButtonsSendByContentTypeAndVariablesFollowToggleAndSelect)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(6);
    struct Case {
        int32_t contentType;
        bool sends;
    };
    for (const Case c : {Case{0, true}, Case{205, true}, Case{300, false}, Case{77, false}}) {
        m_pComponent->m_contentType = c.contentType;
        Act(24, 0, COMP, 0, -1, 0, m_pComponent);
    }
    EXPECT_EQ(m_pClient->GetSession().GetLogoutCountdown(), 250);
    Act(24, 0, COMP, 0); // no component: nothing

    // Toggle: variable 12 of 1 becomes 0; of 7 becomes -6.
    m_pComponent->m_conditionScripts = {{5, 12, 0}};
    m_pClient->GetVarpValues()[12] = 1;
    Act(28, 0, COMP, 0, -1, 0, m_pComponent);
    EXPECT_EQ(m_pClient->GetVarpValues()[12], 0);
    m_pClient->GetVarpValues()[12] = 7;
    Act(28, 0, COMP, 0, -1, 0, m_pComponent);
    EXPECT_EQ(m_pClient->GetVarpValues()[12], -6);
    // Select: the condition's value.
    m_pComponent->m_conditionValues = {3};
    Act(29, 0, COMP, 0, -1, 0, m_pComponent);
    EXPECT_EQ(m_pClient->GetVarpValues()[12], 3);
    // A variable outside the array: the message, no change, no stop.
    m_pComponent->m_conditionScripts = {{5, 1 << 20, 0}};
    Act(28, 0, COMP, 0, -1, 0, m_pComponent);

    const std::vector<test::PeerClientMessage> sent = Receive(6);
    ASSERT_EQ(sent.size(), 6u);
    for (const test::PeerClientMessage& message : sent) {
        EXPECT_EQ(message.m_kind, 0);
        PeerPayloadReader reader(message.m_payload);
        EXPECT_EQ(reader.I32(), COMP) << message.m_payload.size();
    }
}

TEST_F(MinimenuActionsTest, ContinueIsSentOnceUntilTheCloseButtonReleasesIt)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(3);
    Act(30, 4, COMP, 0, -1, 0, m_pComponent);
    Act(30, 4, COMP, 0, -1, 0, m_pComponent);
    EXPECT_EQ(m_pClient->GetInterfaceMounts().m_pendingContinueComponent, COMP);
    m_pClient->GetInterfaceMounts().m_openSubInterfaces[0x00100002] = InterfaceMounts::Mount{300, 0};
    m_pClient->GetInterfaceMounts().m_openSubInterfaces[0x00100003] = InterfaceMounts::Mount{301, 1};
    Act(26, 0, 0, 0);
    EXPECT_EQ(m_pClient->GetInterfaceMounts().m_pendingContinueComponent, InterfaceMounts::NO_COMPONENT);
    EXPECT_EQ(m_pClient->GetInterfaceMounts().FindMount(0x00100002), nullptr);
    EXPECT_NE(m_pClient->GetInterfaceMounts().FindMount(0x00100003), nullptr);
    Act(30, 4, COMP, 0, -1, 0, m_pComponent);
    const std::vector<test::PeerClientMessage> sent = Receive(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].m_kind, 39);
    EXPECT_EQ(sent[1].m_kind, 25);
    EXPECT_TRUE(sent[1].m_payload.empty());
    EXPECT_EQ(sent[2].m_kind, 39);
}

TEST_F(MinimenuActionsTest, ExaminingALargeStackTellsItLocallyAndASmallerOneAsksTheServer)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    m_pComponent->m_inventoryCounts[SLOT] = 100000;
    Act(1005, SLOT, COMP, PEBBLE, -1, 0, m_pComponent);
    const ChatHistory& history = m_pClient->GetChatHistory();
    ASSERT_EQ(history.GetTypeCount(27), 1);
    EXPECT_EQ(history.GetByTypeAndLine(27, 0)->GetPlainText(), "100000xPebble");
    m_pComponent->m_inventoryCounts[SLOT] = 99999;
    Act(1005, SLOT, COMP, PEBBLE, -1, 0, m_pComponent);
    const std::vector<test::PeerClientMessage> sent = Receive(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, 41);
    EXPECT_EQ(m_pClient->GetMinimenuActionState().m_pLastUsedComponent, m_pComponent);
}

TEST_F(MinimenuActionsTest, AnNpcWhoseVariablesChooseNoVariantIsNotExamined)
{
    NPC* pNpc = m_pClient->GetEntities().GetNpc(NPC_INDEX);
    pNpc->m_type->multiNpcs = {-1};
    Act(1003, TILE_X, TILE_Z, NPC_INDEX);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(MinimenuActionsTest, TargetButtonEntersTargetModeAndKeepsItPastItsOwnAction)
{
    m_pComponent->m_flags = 0x3F << 11;
    m_pComponent->m_targetName = "Spell";
    Select();
    m_pClient->GetMinimenu()->LeaveTargetMode();
    Act(25, -1, COMP, 0, -1, 0, m_pComponent);
    Minimenu& menu = *m_pClient->GetMinimenu();
    EXPECT_TRUE(menu.IsTargetMode());
    EXPECT_EQ(menu.GetTargetComponent(), COMP);
    EXPECT_EQ(menu.GetTargetFlags(), 0x3F);
    EXPECT_EQ(menu.GetTargetParam(), COMP_OBJ);
    EXPECT_EQ(menu.GetTargetVerb(), "null");
    EXPECT_EQ(menu.GetTargetName(), "<col=ff00>Spell<col=ffffff>");
    EXPECT_FALSE(m_pClient->GetInterfaceDraw().m_itemSelected);
    // The cancel entry ends it.
    Act(1006, 0, 0, 0);
    EXPECT_FALSE(menu.IsTargetMode());
}

TEST_F(MinimenuActionsTest, WalkHereRequestsAForcedClickOrForcesTheMenusOwn)
{
    tidemark::World::ClearClick();
    Act(23, 120, 80, 0);
    EXPECT_TRUE(tidemark::World::IsClickPending());
    tidemark::World::ClearClick();
}

TEST_F(MinimenuActionsTest, DesignButtonsChangeTheAppearanceAndSendItWithTheLast)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(2);
    m_pComponent->m_contentType = 325;
    Act(24, 0, COMP, 0, -1, 0, m_pComponent);
    m_pComponent->m_contentType = 326;
    Act(24, 0, COMP, 0, -1, 0, m_pComponent);
    const std::vector<test::PeerClientMessage> sent = Receive(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_kind, 76);
    ASSERT_EQ(sent[0].m_payload.size(), 13u);
    EXPECT_EQ(sent[0].m_payload[0], 1); // female
    EXPECT_EQ(sent[1].m_kind, 0);
}

TEST_F(MinimenuActionsTest, ScriptOptionsRunWithTheirEntityActiveOnlyWhenItIsThere)
{
    // The option's script (param0) leaves a mark on the stack.
    constexpr int32_t SCRIPT = 12;
    constexpr int32_t MARK = 61;
    testscript::ScriptArchive scripts;
    scripts.Add(SCRIPT, "push_int 61\n return");
    m_pClient->GetScripts().SetArchive(scripts.Open());
    ScriptRunnerImpl& runner = m_pClient->GetScripts().GetRunner();
    const vmk::shared_ptr<GroundObject> pObject = m_pClient->GetGroundObjList(0, TILE_X, TILE_Z).front();

    struct Case {
        int32_t m_code;
        int32_t m_identifier;
        int64_t m_typecode;
        int32_t m_key;
        bool m_runs;
    };
    const Case cases[] = {
        {1850, NPC_INDEX, -1, 0, true},
        {1850, NPC_INDEX + 1, -1, 0, false},
        {1851, LOC_ID, LOC_TYPECODE, 0, true},
        {1852, GROUND_OBJ, OBJ_TYPECODE, GROUND_KEY, true},
        // Another stack on the tile: the script runs without an object.
        {1852, GROUND_OBJ, OBJ_TYPECODE, GROUND_KEY + 1, true},
        {1853, PLAYER_INDEX, -1, 0, true},
        {1853, PLAYER_INDEX + 1, -1, 0, false},
        // No tile was clicked in the world view.
        {2000 + 1854, 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_code << " " << c.m_identifier << " key " << c.m_key);
        runner.m_intStack[0] = 0;
        runner.m_activeNpc = -1;
        runner.m_activePlayer = -1;
        runner.m_activeLoc = LocInfo{0, 0, 0, 4, nullptr};
        runner.m_activeObj.reset();
        runner.m_activeObjCoord = game::Coord{};
        Act(c.m_code, SCRIPT, 0, c.m_identifier, c.m_typecode, c.m_key);
        EXPECT_EQ(runner.m_intStack[0], c.m_runs ? MARK : 0);
        if (!c.m_runs) {
            continue;
        }
        switch (c.m_code) {
        case 1850: EXPECT_EQ(runner.m_activeNpc, NPC_INDEX); break;
        case 1851:
            ASSERT_NE(runner.m_activeLoc.m_pType, nullptr);
            EXPECT_EQ(runner.m_activeLoc.m_pType->id, LOC_ID);
            EXPECT_EQ(runner.m_activeLoc.m_x, TILE_X);
            EXPECT_EQ(runner.m_activeLoc.m_z, TILE_Z);
            EXPECT_EQ(runner.m_activeLoc.m_layer, 2);
            break;
        case 1852:
            EXPECT_EQ(runner.m_activeObj.lock(), c.m_key == GROUND_KEY ? pObject : nullptr);
            EXPECT_EQ(runner.m_activeObjCoord, (game::Coord{0, TILE_X, TILE_Z}));
            break;
        case 1853: EXPECT_EQ(runner.m_activePlayer, PLAYER_INDEX); break;
        default: break;
        }
    }
}

} // namespace
} // namespace zun::tidemark::testing_connection
