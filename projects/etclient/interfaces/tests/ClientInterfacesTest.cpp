// The server's interface messages, sent by the test game server, change
// the components that IfType::Get then shows; a CRM view's touch reaches
// the server as client message 106.

#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/interfaces/ClientInterfaces.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using test::GamePeerSession;

constexpr int32_t GROUP = 7;
constexpr int32_t GRID = GROUP << 16 | 0;
constexpr int32_t LABEL = GROUP << 16 | 1;
constexpr int32_t LIST = GROUP << 16 | 2;
constexpr int32_t MODEL = GROUP << 16 | 3;

// Payload bytes in the orders the messages use.
class Payload {
public:
    Payload& Byte(int32_t v)
    {
        m_bytes.push_back(uint8_t(v));
        return *this;
    }
    Payload& Short(int32_t v) { return Byte(v >> 8).Byte(v); }
    Payload& ShortLE(int32_t v) { return Byte(v).Byte(v >> 8); }
    Payload& ShortAdd(int32_t v) { return Byte(v >> 8).Byte(v + 128); }
    Payload& Int(int32_t v) { return Short(v >> 16).Short(v); }
    Payload& IntLE(int32_t v) { return Byte(v).Byte(v >> 8).Byte(v >> 16).Byte(v >> 24); }
    Payload& IntIME(int32_t v) { return Byte(v >> 8).Byte(v).Byte(v >> 24).Byte(v >> 16); }
    Payload& Text(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return Byte(0);
    }
    PeerBytes m_bytes;
};

class ClientInterfacesTest : public ConnectedClientHarness {
protected:
    void SetUp() override
    {
        ConnectedClientHarness::SetUp();
        m_pClient->GetServices().m_pInterfaces = vmk::make_unique<ClientInterfaces>(*m_pClient);

        testcontent::IfOlderFields grid;
        grid.type = 2;
        grid.width = 2;
        grid.height = 2;
        m_builder.AddFile(GROUP, 0, testcontent::WriteIfOlder(grid));
        testcontent::IfNewerFields label;
        label.type = 4;
        label.text = "before";
        m_builder.AddFile(GROUP, 1, testcontent::WriteIfNewer(label));
        testcontent::IfNewerFields list;
        list.type = 0;
        list.scrollHeight = 500;
        m_builder.AddFile(GROUP, 2, testcontent::WriteIfNewer(list));
        testcontent::IfNewerFields model;
        model.type = 6;
        m_builder.AddFile(GROUP, 3, testcontent::WriteIfNewer(model));
        m_loader.AddArchive(3, m_builder);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSlot = m_loader.OpenArchive(3, false, true, false, &error);
        ASSERT_NE(pSlot, nullptr);
        for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_loader.Update();
        }
        IfType::SetArchives(*pSlot, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        IfType::DropArchives();
        ConnectedClientHarness::TearDown();
    }

    // Sends the messages in one write and handles them all.
    void Deliver(const std::vector<std::pair<ServerMessageKind, PeerBytes>>& messages)
    {
        m_peer.Run([messages](GamePeerSession& session) {
            PeerBytes bytes;
            for (const auto& [kind, payload] : messages) {
                const PeerBytes frame = session.Frame(int(kind), payload);
                bytes.insert(bytes.end(), frame.begin(), frame.end());
            }
            return session.Send(bytes);
        });
        for (size_t handled = 0; handled < messages.size();) {
            const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
            while (!m_pClient->HandleServerMessage()) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "message " << handled << " did not arrive";
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++handled;
        }
    }

    testcontent::ArchiveBuilder m_builder;
    testcontent::MemoryLoader m_loader;
};

TEST_F(ClientInterfacesTest, PropertyMessagesChangeTheComponents)
{
    ConnectClient();
    Deliver({
        {ServerMessageKind::IfSetText, Payload().Text("after").IntLE(LABEL).m_bytes},
        {ServerMessageKind::IfSetColour, Payload().IntIME(LABEL).Short(31 << 10 | 2 << 5 | 1).m_bytes},
        {ServerMessageKind::IfSetHidden, Payload().Byte(129).Int(LABEL).m_bytes},
        {ServerMessageKind::IfSetPosition, Payload().ShortAdd(-5).Short(-700).IntIME(LABEL).m_bytes},
        {ServerMessageKind::IfSetScrollPos, Payload().Int(LIST).Short(40000).m_bytes},
        {ServerMessageKind::IfSetModel, Payload().IntLE(MODEL).ShortLE(1234).m_bytes},
        {ServerMessageKind::IfSetAngle, Payload().Int(MODEL).Short(300).Short(1024).ShortLE(2047).m_bytes},
        {ServerMessageKind::IfSetAnim, Payload().IntIME(MODEL).ShortLE(808).m_bytes},
        {ServerMessageKind::IfSetModelRotation, Payload().IntLE(MODEL).ShortLE(7).ShortAdd(300).m_bytes},
    });
    const IfType::Ptr pLabel = IfType::Get(LABEL);
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->m_text, "after");
    EXPECT_EQ(pLabel->m_colour, 31 << 19 | 2 << 11 | 1 << 3);
    EXPECT_TRUE(pLabel->m_hidden);
    EXPECT_EQ(pLabel->m_x, -5);
    EXPECT_EQ(pLabel->m_y, -700);
    // A layer's scroll stays inside its scroll height.
    EXPECT_EQ(IfType::Get(LIST)->m_scrollY, 500);
    const IfType::Ptr pModel = IfType::Get(MODEL);
    EXPECT_EQ(pModel->m_modelType, 1);
    EXPECT_EQ(pModel->m_modelId, 1234);
    EXPECT_EQ(pModel->m_zoom, 300);
    EXPECT_EQ(pModel->m_xAngle, 1024);
    EXPECT_EQ(pModel->m_yAngle, 2047);
    EXPECT_EQ(pModel->m_animation, 808);
    EXPECT_EQ(pModel->m_rotationSpeeds, 7u | 300u << 16);
}

TEST_F(ClientInterfacesTest, InventoryMessagesFillAndClearTheGridSlots)
{
    ConnectClient();
    // Slots 1 and 3: object values 996 and 4152 (count 100000).
    Deliver({{ServerMessageKind::UpdateInvPartial,
              Payload().Int(GRID).Short(93).Byte(1).Short(996).Byte(5).Byte(3).Short(4152).Byte(255).Int(100000)
                  .Byte(9).Short(7).Byte(1) // slot 9 is past the grid
                  .m_bytes}});
    const IfType::Ptr pGrid = IfType::Get(GRID);
    ASSERT_NE(pGrid, nullptr);
    EXPECT_EQ(pGrid->m_inventoryIds, (vmk::vector<int32_t>{0, 996, 0, 4152}));
    EXPECT_EQ(pGrid->m_inventoryCounts, (vmk::vector<int32_t>{0, 5, 0, 100000}));
    Deliver({{ServerMessageKind::IfClearInv, Payload().Int(GRID).m_bytes}});
    EXPECT_EQ(pGrid->m_inventoryIds, (vmk::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(pGrid->m_inventoryCounts, (vmk::vector<int32_t>{0, 5, 0, 100000}));
}

TEST_F(ClientInterfacesTest, ACrmViewActionReachesTheServer)
{
    ConnectClient();
    ClientInterfaces& interfaces = static_cast<ClientInterfaces&>(*m_pClient->GetServices().m_pInterfaces);
    IfType view(LIST);
    view.m_type = IfTypes::CRMVIEW;
    view.m_subId = 3;
    view.m_pCrmView = vmk::make_unique<CRMViewHandler>();
    const std::string json =
        R"({"message":{"behaviour":{"endpoint":"claim","a":5,"user_id":"me","b":-2}}})";
    ASSERT_EQ(view.m_pCrmView->ReadDocument(json.data(), json.size()), CRMData::STATE_READY);
    // Without server targets the view opens an address instead.
    EXPECT_FALSE(interfaces.SendCrmViewAction(view));
    view.m_pCrmView->SetServerTarget("elsewhere", 4);
    m_peer.ReceiveClientMessages(1);
    ASSERT_TRUE(interfaces.SendCrmViewAction(view));
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    const std::vector<test::PeerClientMessage> messages = m_peer.GetClientMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_kind, 106);
    // Id, sub id, target -1 (none for this endpoint), payloads 5, -2, 0.
    EXPECT_EQ(messages[0].m_payload, (PeerBytes{0, 7, 0, 2, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 5, 0xFF, 0xFF,
                                                0xFF, 0xFE, 0, 0, 0, 0}));
}

TEST_F(ClientInterfacesTest, ComponentOptionsReachTheServerOnlyWhenTheEventMaskAllowsThem)
{
    ConnectClient();
    struct Case {
        const char* name;
        int32_t option;
        int32_t mask;
        int32_t contentType;
        int32_t subId;
        int32_t expectedKind; // -1: nothing sent
    };
    const std::vector<Case> cases = {
        {"option 3 with bit 3", 3, 0x8, 0, 2, 5},
        {"option 3 without bit 3", 3, 0x4, 0, 2, -1},
        {"a static component sends 0xffff", 1, 0x2, 0, -1, 35},
        {"option 10", 10, 0x400, 0, 0, 24},
        {"option 11 never", 11, 0xFFF, 0, 0, -1},
        {"option 0 never", 0, 0xFFF, 0, 0, -1},
        {"a design button keeps it", 3, 0x8, 310, 0, -1},
        {"content 205 allows it", 3, 0x8, 205, 0, 5},
    };
    // Each case is followed by a marker message, so that "nothing" shows.
    auto pMarker = vmk::make_shared<IfType>(GRID);
    pMarker->m_flags = 0x2;
    std::vector<std::pair<int32_t, PeerBytes>> expected;
    for (const Case& c : cases) {
        auto pComponent = vmk::make_shared<IfType>(LIST);
        pComponent->m_flags = c.mask;
        pComponent->m_contentType = c.contentType;
        pComponent->m_subId = c.subId;
        pComponent->m_objectId = 4152;
        if (c.expectedKind >= 0) {
            const auto sub = uint8_t(uint32_t(c.subId) & 0xFF);
            const auto subHigh = uint8_t(uint32_t(c.subId) >> 8 & 0xFF);
            expected.emplace_back(c.expectedKind, PeerBytes{0, 7, 0, 2, subHigh, sub, 0x10, 0x38});
        }
        expected.emplace_back(35, PeerBytes{0, 7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
        m_pClient->DoComponentOp(c.option, pComponent, "Take");
        m_pClient->DoComponentOp(1, pMarker, "");
    }
    m_peer.ReceiveClientMessages(int(expected.size()));
    ASSERT_TRUE(m_peer.WaitForClientMessages(expected.size()));
    const std::vector<test::PeerClientMessage> messages = m_peer.GetClientMessages();
    ASSERT_EQ(messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].m_kind, expected[i].first) << "message " << i;
        EXPECT_EQ(messages[i].m_payload, expected[i].second) << "message " << i;
    }
}

} // namespace
} // namespace zun::tidemark::testing_connection
