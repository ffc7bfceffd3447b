// The client's script machine in place: the server's run-script message,
// and the entity, ground-object, stack and location triggers, run their
// scripts from the client's script archive.

#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/interfaces/InterfaceMounts.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/tests/ComponentTestSupport.h"
#include "projects/etclient/session/ServerMessage.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "tests/support/script/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

// A script that stores integer local 0 into player variable `varp`.
std::string StoreArgument(int32_t varp)
{
    return ".locals 1 1\n .args 1 1\n push_int_local 0\n pop_varp " + std::to_string(varp) + "\n return";
}

// A trigger script that stores `value` into player variable `varp`.
std::string StoreConstant(int32_t varp, int32_t value)
{
    return "push_int " + std::to_string(value) + "\n pop_varp " + std::to_string(varp) + "\n return";
}

class ClientScriptsTest : public ::testing::Test {
protected:
    void Start()
    {
        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        m_pClient->GetScripts().SetArchive(m_archive.Open());
    }
    int32_t Varp(int32_t id) { return m_pClient->GetVariables().GetVarpValues()[size_t(id)]; }
    ScriptRunnerImpl& Runner() { return m_pClient->GetScripts().GetRunner(); }

    testscript::ScriptArchive m_archive;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(ClientScriptsTest, TheServersRunScriptMessageRunsItsScript)
{
    m_archive.Add(1234, StoreArgument(7));
    Start();
    // Types "is": the string first on the wire, then the integer, then the
    // script id.
    std::vector<uint8_t> payload = {'i', 's', 0, 'n', 0, 0xFF, 0xFF, 0xFF, 0xF7, 0, 0, 0x04, 0xD2};
    tidemark::ServerMessage message;
    message.m_kind = static_cast<int32_t>(ServerMessageKind::RunClientScript);
    message.p = tidemark::CheckedPacket(payload.data(), payload.size());
    ASSERT_TRUE(m_pClient->ApplyServerMessage(message));
    EXPECT_EQ(Varp(7), -9);
    EXPECT_EQ(&m_pClient->GetClientScripts(), &m_pClient->GetScripts().GetCache());
}

TEST_F(ClientScriptsTest, EntityAndSceneTriggersSetTheActiveEntityAndRun)
{
    m_archive.AddTrigger(35 + 256 * 40, StoreConstant(1, 11));   // NPC type 40
    m_archive.AddTrigger(41 - 512, StoreConstant(2, 22));        // players: the default key
    m_archive.AddTrigger(39 + 256 * 100, StoreConstant(3, 33));  // object 100
    m_archive.AddTrigger(45 - 512, StoreConstant(4, 44));        // a stack changed
    m_archive.AddTrigger(37 - 256 * 6 - 768, StoreConstant(5, 55)); // locations of category 6
    Start();
    ClientServices& services = m_pClient->GetServices();

    services.m_pEntities->RunNpcTrigger(35, 12, 40, 3, 500000);
    EXPECT_EQ(Varp(1), 11);
    EXPECT_EQ(Runner().m_activeNpc, 12);

    services.m_pEntities->RunPlayerTrigger(41, 5, 500000);
    EXPECT_EQ(Varp(2), 22);
    EXPECT_EQ(Runner().m_activePlayer, 5);

    auto pObject = vmk::make_shared<GroundObject>(100, 3);
    services.m_pScene->RunGroundObjTrigger(39, 1, 3200, 3300, pObject, 4, 500000);
    EXPECT_EQ(Varp(3), 33);
    EXPECT_EQ(Runner().m_activeObjCoord, (game::Coord{1, 3200, 3300}));
    EXPECT_EQ(Runner().m_activeObj.lock(), pObject);

    services.m_pScene->RunStackChangedTrigger(2, 3201, 3301);
    EXPECT_EQ(Varp(4), 44);
    EXPECT_EQ(Runner().m_activeTile, (game::Coord{2, 3201, 3301}));
    services.m_pScene->SetActiveTile(0, 1, 2);
    EXPECT_EQ(Runner().m_activeTile, (game::Coord{0, 1, 2}));

    auto pLoc = vmk::make_shared<tidemark::LocType>(77);
    pLoc->category = 6;
    services.m_pScene->RunLocTrigger(37, LocInfo{0, 10, 11, 2, pLoc}, 500000);
    EXPECT_EQ(Varp(5), 55);
    EXPECT_EQ(Runner().m_activeLoc.m_x, 10);
    EXPECT_EQ(Runner().m_activeLoc.m_layer, 2);
}

} // namespace
} // namespace zun

namespace zun {
namespace {

using scripttest::InterfaceFixture;
using scripttest::Ints;

// The component instructions in the client: resize hooks wait for the
// in-game cycle's pass, layouts use the client's layout, and the target
// mask comes from the server's event masks.
TEST_F(ClientScriptsTest, ComponentInstructionsReachTheClient)
{
    InterfaceFixture interfaces;
    m_archive.Add(1, Ints({InterfaceFixture::LAYER}) + "201 0\npop_int_discard\n1927 0\nreturn");
    m_archive.Add(2, StoreConstant(9, 5));
    m_archive.Add(3, Ints({10, 0, 1, 0, InterfaceFixture::RECTANGLE}) + "2001 0\n" +
                         Ints({4, 0, 0, 0, InterfaceFixture::LAYER}) + "2000 0\nreturn");
    m_archive.Add(4, Ints({InterfaceFixture::TEXT}) + "2800 0\npop_varp 10\nreturn");
    Start();
    InterfaceFixture::Get(InterfaceFixture::LAYER)->GetHook(1427) = {tidemark::HookArg::Integer(2)};
    ClientScripts& scripts = m_pClient->GetScripts();

    ASSERT_TRUE(scripts.RunClientScript(ClientScriptCall{1, {}}, 500000));
    EXPECT_EQ(scripts.GetComponents().GetPendingHookCount(), 1u);
    EXPECT_EQ(Varp(9), 0);
    scripts.RunPendingHooks();
    EXPECT_EQ(Varp(9), 5);
    EXPECT_EQ(scripts.GetComponents().GetPendingHookCount(), 0u);

    // The rectangle is 10 less wide than the layer's scroll width (300)
    // once the layer, laid out by id, lays out its children.
    ASSERT_TRUE(scripts.RunClientScript(ClientScriptCall{3, {}}, 500000));
    EXPECT_EQ(InterfaceFixture::Get(InterfaceFixture::LAYER)->m_resolvedX, 4);
    EXPECT_EQ(InterfaceFixture::Get(InterfaceFixture::RECTANGLE)->m_resolvedWidth, 290);

    m_pClient->GetInterfaceMounts().m_componentEvents.Set(InterfaceFixture::TEXT, -1, -1, 0x1F800);
    ASSERT_TRUE(scripts.RunClientScript(ClientScriptCall{4, {}}, 500000));
    EXPECT_EQ(Varp(10), 63);
}

} // namespace
} // namespace zun
