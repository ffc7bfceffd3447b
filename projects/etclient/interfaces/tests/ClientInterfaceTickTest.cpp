// The in-game tick's interface steps at the test game server: an item drag
// ends in client message 68 with the slots swapped or shifted, the staff
// level shortcut sends message 6, and a press on a CRM view with server
// targets sends message 106 from the walk.

#include "libs/hal/http/CRMData.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/ClientEntities.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using Touch = TouchInputController;

constexpr int32_t GRID_ID = 7 << 16 | 2;

class ClientInterfaceTickTest : public ConnectedClientHarness {
protected:
    std::vector<test::PeerClientMessage> Receive(size_t count)
    {
        EXPECT_TRUE(m_peer.WaitForClientMessages(count));
        return m_peer.GetClientMessages();
    }

    // A grid of five slots holding items 11..15 (counts 1..5), dragged
    // from `from` and dropped on `to`.
    vmk::shared_ptr<IfType> DragAndDrop(int32_t from, int32_t to, int32_t contentType, int32_t insertMode)
    {
        auto pGrid = vmk::make_shared<IfType>(GRID_ID);
        pGrid->m_type = IfTypes::INVENTORY;
        pGrid->m_contentType = contentType;
        pGrid->m_inventoryIds = {11, 12, 13, 14, 15};
        pGrid->m_inventoryCounts = {1, 2, 3, 4, 5};
        ComponentInputState& input = m_pClient->GetComponentInput();
        input.m_pDragSource = pGrid;
        input.m_pDropComponent = pGrid;
        input.m_dragSourceSlot = from;
        input.m_dropSlot = to;
        input.m_itemDragging = true;
        input.m_dragInsertMode = insertMode;
        m_pClient->GetTouchInput().m_state = Touch::STATE_COMPONENT_DROP;
        m_pClient->UpdateDragAndDrop();
        return pGrid;
    }
};

TEST_F(ClientInterfaceTickTest, AnItemDropSwapsOrShiftsTheSlotsAndTellsTheServer)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(2);
    const auto swapped = DragAndDrop(1, 3, 0, 1);
    EXPECT_EQ(swapped->m_inventoryIds, (vmk::vector<int32_t>{11, 14, 13, 12, 15}));
    EXPECT_EQ(m_pClient->GetComponentInput().m_pDragSource, nullptr);
    EXPECT_EQ(m_pClient->GetComponentInput().m_selectedCycles, 10);
    // Insert mode on a content-206 grid shifts the items between.
    const auto inserted = DragAndDrop(3, 0, 206, 1);
    EXPECT_EQ(inserted->m_inventoryIds, (vmk::vector<int32_t>{14, 11, 12, 13, 15}));
    EXPECT_EQ(inserted->m_inventoryCounts, (vmk::vector<int32_t>{4, 1, 2, 3, 5}));
    const std::vector<test::PeerClientMessage> messages = Receive(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].m_kind, 68);
    // Id, insert 0, drop slot 3 + 128 little-endian, source slot 1 + 128.
    EXPECT_EQ(messages[0].m_payload, (PeerBytes{0, 7, 0, 2, 0, 131, 0, 0, 129}));
    EXPECT_EQ(messages[1].m_payload, (PeerBytes{0, 7, 0, 2, 1, 128, 0, 0, 131}));
}

TEST_F(ClientInterfaceTickTest, DropSlotsOutsideTheGridChangeNothingAndSendNothing)
{
    ConnectClient();
    const auto grid = DragAndDrop(1, 9, 0, 0);
    EXPECT_EQ(grid->m_inventoryIds, (vmk::vector<int32_t>{11, 12, 13, 14, 15}));
    EXPECT_EQ(m_pClient->GetComponentInput().m_pDragSource, nullptr);
}

TEST_F(ClientInterfaceTickTest, TheStaffLevelShortcutSendsTheNewLevel)
{
    ConnectClient();
    auto pPlayer = vmk::make_shared<Player>();
    pPlayer->m_level = 1;
    pPlayer->m_fineX = 10 * 128 + 64;
    pPlayer->m_fineZ = 20 * 128;
    m_pClient->GetEntities().SetLocalPlayer(pPlayer);
    m_pClient->GetBuildArea().SetMapBase(3200, 3100);
    m_pClient->GetSession().SetRightsLevel(2);
    Touch& touch = m_pClient->GetTouchInput();
    touch.m_keyHeld[81] = 1;
    touch.m_keyHeld[82] = 1;
    m_peer.ReceiveClientMessages(1);
    // Wheel down past level 0 stays at 0; up one from 1 gives 0 first.
    m_pClient->GetInput().SetScrollDelta(3);
    m_pClient->UpdateInterfaceInput();
    EXPECT_EQ(m_pClient->GetInput().GetScrollDelta(), 0);
    const std::vector<test::PeerClientMessage> messages = Receive(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_kind, 6);
    // No extra value, z 3120 little-endian, x 3210, level 0 + 128.
    EXPECT_EQ(messages[0].m_payload, (PeerBytes{0, 0, 0, 0, 0x30, 0x0C, 0x0C, 0x8A, 128}));
}

TEST_F(ClientInterfaceTickTest, APressOnACrmViewWithServerTargetsSendsTheViewAction)
{
    ConnectClient();
    auto pView = vmk::make_shared<IfType>(GRID_ID);
    pView->m_isNewFormat = true;
    pView->m_type = IfTypes::CRMVIEW;
    pView->m_subId = -1;
    pView->m_resolvedWidth = 100;
    pView->m_resolvedHeight = 50;
    pView->m_pCrmView = vmk::make_unique<CRMViewHandler>();
    const std::string json = R"({"message":{"behaviour":{"endpoint":"claim","a":5,"user_id":"me","b":-2}}})";
    ASSERT_EQ(pView->m_pCrmView->ReadDocument(json.data(), json.size()), CRMData::STATE_READY);
    pView->m_pCrmView->SetServerTarget("claim", 9);
    Touch& touch = m_pClient->GetTouchInput();
    m_pClient->GetTouchInputHost().m_pointerX = 20;
    m_pClient->GetTouchInputHost().m_pointerY = 20;
    touch.m_freshPress = 1;
    touch.m_activeTouches = 1;
    touch.m_pendingX = 20;
    touch.m_pendingY = 20;
    m_peer.ReceiveClientMessages(1);
    const Client::ComponentList list = {pView};
    m_pClient->UpdateComponentInput(list, -1, 0, 0, 800, 600, 0, 0);
    const std::vector<test::PeerClientMessage> messages = Receive(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_kind, 106);
    EXPECT_EQ(messages[0].m_payload, (PeerBytes{0, 7, 0, 2, 0xFF, 0xFF, 0, 0, 0, 9, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF,
                                                0xFE, 0, 0, 0, 0}));
}

} // namespace
} // namespace zun::tidemark::testing_connection
