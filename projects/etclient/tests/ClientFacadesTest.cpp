// The client's small operations for scripts and other subsystems: bounded
// ground-object lists, screen-rectangle marks, the crown strip, fonts by
// id and the friends-chat join and leave messages over the test game
// server.

#include "projects/etclient/Client.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/drawing/FontService.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using ClientFacadesTest = ConnectedClientHarness;

TEST_F(ClientFacadesTest, GroundListsOutsideTheBuildAreaAreEmptyAndStayEmpty)
{
    Client& client = *m_pClient;
    client.GetGroundObjList(3, 103, 103).push_back(vmk::make_shared<GroundObject>(14, 1));
    EXPECT_EQ(client.GetGroundObjList(3, 103, 103).size(), 1u);
    struct Tile {
        int32_t level, x, z;
    };
    for (const Tile t : {Tile{4, 0, 0}, Tile{0, 104, 0}, Tile{0, 0, 104}, Tile{-1, 5, 5}, Tile{0, -1, 5}}) {
        GroundObjList& outside = client.GetGroundObjList(t.level, t.x, t.z);
        EXPECT_TRUE(outside.empty()) << t.level << " " << t.x << " " << t.z;
        // What a caller leaves in it does not show up at the next one.
        outside.push_back(vmk::make_shared<GroundObject>(1, 1));
    }
    EXPECT_TRUE(client.GetGroundObjList(4, 0, 0).empty());
    EXPECT_EQ(client.GetGroundObjList(3, 103, 103).size(), 1u);
}

TEST_F(ClientFacadesTest, ScreenRectMarksTouchOnlyStrictlyOverlappingRectangles)
{
    Client& client = *m_pClient;
    Client::ScreenRects& rects = client.GetScreenRects();
    rects.m_count = 3;
    // (10, 10, 20 x 20), (30, 10, 10 x 10) just right of it, (0, 40, 5 x 5).
    const int32_t layout[3][4] = {{10, 10, 20, 20}, {30, 10, 10, 10}, {0, 40, 5, 5}};
    for (int32_t i = 0; i < 3; ++i) {
        rects.m_x[i] = layout[i][0];
        rects.m_y[i] = layout[i][1];
        rects.m_width[i] = layout[i][2];
        rects.m_height[i] = layout[i][3];
    }
    client.InvalidateScreenRect(20, 20, 10, 10); // ends where the second begins
    EXPECT_EQ(std::vector<int>(rects.m_redrawRequested, rects.m_redrawRequested + 3), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(std::vector<int>(rects.m_drawnThisFrame, rects.m_drawnThisFrame + 3), (std::vector<int>{0, 0, 0}));
    client.MarkScreenRectDrawn(4, 44, 1, 1);
    EXPECT_EQ(std::vector<int>(rects.m_drawnThisFrame, rects.m_drawnThisFrame + 3), (std::vector<int>{0, 0, 1}));
    client.MarkScreenRectDrawn(5, 45, 100, 100); // touches the corner only
    client.MarkScreenRectDrawn(29, 9, 2, 2);
    EXPECT_EQ(std::vector<int>(rects.m_drawnThisFrame, rects.m_drawnThisFrame + 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(ClientFacadesTest, OnlyAKnownLeadingCrownIsStripped)
{
    EXPECT_EQ(Client::StripCrownTag("<img=10>Ann"), "Ann");
    EXPECT_EQ(Client::StripCrownTag("<img=5>Ann"), "<img=5>Ann");
    EXPECT_EQ(Client::StripCrownTag("Ann<img=1>"), "Ann<img=1>");
    EXPECT_EQ(Client::StripCrownTag("<img=1>"), "");
    EXPECT_EQ(Client::StripCrownTag("<img=0><img=1>Bo"), "<img=1>Bo");
}

TEST_F(ClientFacadesTest, AnEmptyJoinSendsNothingAndALeaveAZeroByte)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(2);
    m_pClient->JoinFriendsChat("");
    m_pClient->LeaveFriendsChat();
    m_pClient->JoinFriendsChat("Ab");
    ASSERT_TRUE(m_peer.WaitForClientMessages(2));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_kind, 89);
    // The length byte is the frame's: the server reads what follows it.
    EXPECT_TRUE(sent[0].m_payload.empty());
    EXPECT_EQ(sent[1].m_kind, 89);
    EXPECT_EQ(sent[1].m_payload, (PeerBytes{'A', 'b', 0}));
}

// Has font 7 once it is told the font arrived; counts the asks.
class ArrivingFont final : public FontService {
public:
    vmk::shared_ptr<tidemark::PixFont> GetFont(int32_t id) const override
    {
        ++m_asks;
        return id == 7 ? m_pArrived : nullptr;
    }
    vmk::shared_ptr<tidemark::PixFont> m_pArrived;
    mutable int m_asks = 0;
};

TEST_F(ClientFacadesTest, AFontNotThereYetGivesTheDefaultFontAndIsAskedForAgain)
{
    Client& client = *m_pClient;
    auto pService = vmk::make_unique<ArrivingFont>();
    ArrivingFont& service = *pService;
    client.GetServices().m_pFonts = std::move(pService);
    const auto pDefault = vmk::make_shared<tidemark::PixFont>();
    client.GetDrawing().SetFont(1, pDefault);

    EXPECT_EQ(client.GetFontById(7), pDefault);
    EXPECT_EQ(client.GetFontById(8), pDefault);
    service.m_pArrived = vmk::make_shared<tidemark::PixFont>();
    EXPECT_EQ(client.GetFontById(7), service.m_pArrived);
    EXPECT_EQ(client.GetFontById(8), pDefault);
    EXPECT_EQ(service.m_asks, 4);
}

} // namespace
} // namespace zun::tidemark::testing_connection
