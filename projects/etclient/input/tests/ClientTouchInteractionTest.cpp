// The touch step and the world input over a real connection to the test game
// server: component drags (dead zone, delay, clamping, the drop message and
// its drag depth), touch scrolls and flings, minimap taps and zoom, the
// world-view overlays' input order and the scene's walk click.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/dash3d/WorldShared.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientServices.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/script/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using test::PeerClientMessage;
using Touch = TouchInputController;

constexpr int32_t GROUP = 9;
constexpr int32_t LAYER_ID = GROUP << 16 | 1;
constexpr int32_t DRAGGED_ID = GROUP << 16 | 2;
constexpr int32_t TARGET_ID = GROUP << 16 | 3;
constexpr int32_t MINIMAP_GRAPHIC = 30;
constexpr int32_t KIND_WALK = 4;
constexpr int32_t KIND_DROP = 40;
constexpr int32_t KIND_WORLD_CLICK = 95;

// The scripts the hooks and the walk trigger run: each counts its runs in a
// player variable and keeps what it was handed in others.
constexpr int32_t DRAG_SCRIPT = 500;
constexpr int32_t DROP_SCRIPT = 501;
constexpr int32_t TARGET_ENTER_SCRIPT = 502;
constexpr int32_t TARGET_LEAVE_SCRIPT = 503;
constexpr int32_t VARP_DRAGS = 1;
constexpr int32_t VARP_DRAG_X = 2;
constexpr int32_t VARP_DRAG_Y = 3;
constexpr int32_t VARP_DROPS = 4;
constexpr int32_t VARP_DROP_TARGET = 5;
constexpr int32_t VARP_WALK_TRIGGERS = 6;
constexpr int32_t VARP_TARGET_ENTERS = 7;
constexpr int32_t VARP_TARGET_LEAVES = 8;
// Trigger 47 (walk) under its default key.
constexpr int32_t WALK_TRIGGER_KEY = 47 - 512;

std::string CountRun(int32_t varp)
{
    const std::string v = std::to_string(varp);
    return "push_varp " + v + "\n push_int 1\n add\n pop_varp " + v + "\n";
}

// The tick's steps other parts own, recorded.
class RecordingTick final : public GameTickService {
public:
    void UpdateComponentListInput(Client&, const vmk::vector<vmk::shared_ptr<IfType>>& list, int32_t, int32_t,
                                  int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        m_lists.push_back(list.empty() ? -1 : list.front()->m_id);
    }
    std::vector<int32_t> m_lists;
};

// 20 x 20: the map shows through the clear pixels; the top row's first ten
// pixels are the frame. A row with no clear pixel takes taps along all of it.
testcontent::Bytes MinimapSprite()
{
    testcontent::SheetLayout layout;
    layout.fullWidth = 20;
    layout.fullHeight = 20;
    std::vector<uint32_t> argb(20 * 20, 0xFF204060);
    for (int i = 10; i < 20; ++i) {
        argb[size_t(i)] = 0;
    }
    layout.sprites.push_back(testcontent::SpriteFromArgb(layout.palette, 20, 20, argb, false));
    return testcontent::WriteSpriteSheet(layout);
}

class ClientTouchInteractionTest : public ConnectedClientHarness {
protected:
    void SetUp() override
    {
        ConnectedClientHarness::SetUp();
        IfType::ClearResourceCaches();
        testcontent::ArchiveBuilder interfaces;
        testcontent::IfNewerFields root;
        root.type = 0;
        interfaces.AddFile(GROUP, 0, testcontent::WriteIfNewer(root));
        testcontent::IfNewerFields layer;
        layer.type = 0;
        layer.parent = 0;
        interfaces.AddFile(GROUP, 1, testcontent::WriteIfNewer(layer));
        testcontent::IfNewerFields child;
        child.type = 3;
        child.parent = 1;
        interfaces.AddFile(GROUP, 2, testcontent::WriteIfNewer(child));
        interfaces.AddFile(GROUP, 3, testcontent::WriteIfNewer(child));
        m_loader.AddArchive(3, interfaces);
        testcontent::ArchiveBuilder sprites;
        sprites.AddFile(MINIMAP_GRAPHIC, 0, MinimapSprite());
        m_loader.AddArchive(8, sprites);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pInterfaces = m_loader.OpenArchive(3, false, false, false, &error);
        vmk::shared_ptr<Xr4>* pSprites = m_loader.OpenArchive(8, false, false, false, &error);
        ASSERT_NE(pInterfaces, nullptr);
        ASSERT_NE(pSprites, nullptr);
        for (int i = 0; i < 5 && !((*pInterfaces)->HasIndex() && (*pSprites)->IsGroupHeld(MINIMAP_GRAPHIC)); ++i) {
            if ((*pSprites)->HasIndex()) {
                (*pSprites)->RequestGroup(MINIMAP_GRAPHIC);
            }
            m_loader.Update();
        }
        IfType::SetArchives(*pInterfaces, nullptr, *pSprites, nullptr);

        m_scripts.Add(DRAG_SCRIPT, ".locals 2 0\n .args 2 0\n" + CountRun(VARP_DRAGS) +
                                       "push_int_local 0\n pop_varp " + std::to_string(VARP_DRAG_X) +
                                       "\n push_int_local 1\n pop_varp " + std::to_string(VARP_DRAG_Y) +
                                       "\n return");
        m_scripts.Add(DROP_SCRIPT, ".locals 1 0\n .args 1 0\n" + CountRun(VARP_DROPS) + "push_int_local 0\n pop_varp " +
                                       std::to_string(VARP_DROP_TARGET) + "\n return");
        m_scripts.Add(TARGET_ENTER_SCRIPT, CountRun(VARP_TARGET_ENTERS) + "return");
        m_scripts.Add(TARGET_LEAVE_SCRIPT, CountRun(VARP_TARGET_LEAVES) + "return");
        m_scripts.AddTrigger(WALK_TRIGGER_KEY, CountRun(VARP_WALK_TRIGGERS) + "return");
        m_pClient->GetScripts().SetArchive(m_scripts.Open());

        auto pTick = vmk::make_unique<RecordingTick>();
        m_pTick = pTick.get();
        m_pClient->GetServices().m_pGameTick = std::move(pTick);

        m_pLayer = IfType::Get(LAYER_ID);
        m_pDragged = IfType::Get(DRAGGED_ID);
        m_pTarget = IfType::Get(TARGET_ID);
        ASSERT_NE(m_pLayer, nullptr);
        ASSERT_NE(m_pDragged, nullptr);
        ASSERT_NE(m_pTarget, nullptr);
        m_pLayer->m_resolvedWidth = 200;
        m_pLayer->m_resolvedHeight = 100;
        m_pDragged->m_resolvedWidth = 20;
        m_pDragged->m_resolvedHeight = 10;
        m_pDragged->m_dragDeadZone = 4;
        m_pDragged->m_dragDeadTime = 2;
        const auto arg = [](int32_t value) { return HookArg::Integer(value); };
        m_pDragged->GetHook(Client::HOOK_OP_DRAG) = {arg(DRAG_SCRIPT), arg(HookRequest::EVENT_POINTER_X),
                                                     arg(HookRequest::EVENT_POINTER_Y)};
        m_pDragged->GetHook(Client::HOOK_OP_DRAG_COMPLETE) = {arg(DROP_SCRIPT), arg(HookRequest::EVENT_TARGET_ID)};
        m_pTarget->GetHook(Client::HOOK_OP_TARGET_ENTER) = {arg(TARGET_ENTER_SCRIPT)};
        m_pTarget->GetHook(Client::HOOK_OP_TARGET_LEAVE) = {arg(TARGET_LEAVE_SCRIPT)};
    }
    void TearDown() override
    {
        m_pLayer = nullptr;
        m_pDragged = nullptr;
        m_pTarget = nullptr;
        ConnectedClientHarness::TearDown();
        IfType::DropArchives();
        IfType::ClearResourceCaches();
        GetWorldShared().m_clickedX = -1;
        GetWorldShared().m_clickWalk = false;
    }

    Touch& Input() { return m_pClient->GetTouchInput(); }
    int32_t Varp(int32_t id) { return m_pClient->GetVarpValues()[size_t(id)]; }
    void SetPointer(int32_t x, int32_t y)
    {
        m_pClient->GetTouchInputHost().m_pointerX = x;
        m_pClient->GetTouchInputHost().m_pointerY = y;
    }

    // A press on the dragged component at (110, 60), grabbed at (5, 5),
    // in the layer's area from (100, 50); the walk reached both.
    void Press(int32_t ticks = 0)
    {
        ComponentPressRecord& press = m_pClient->GetComponentPress();
        press = ComponentPressRecord{};
        press.m_pPressed = m_pDragged;
        press.m_pLayer = m_pLayer;
        press.m_grabX = 5;
        press.m_grabY = 5;
        press.m_draggable = 1;
        press.m_areaX = 100;
        press.m_areaY = 50;
        press.m_pressPending = 1;
        press.m_pressX = 110;
        press.m_pressY = 60;
        press.m_ticks = ticks;
        Input().m_state = Touch::STATE_COMPONENT_DRAG;
    }
    // Drags the pointer so that the component would stand at (x, y).
    bool DragTo(int32_t x, int32_t y)
    {
        SetPointer(x + 5, y + 5);
        m_pClient->UpdateTouchInteraction();
        return m_pClient->GetComponentPress().m_dragging != 0;
    }

    std::vector<PeerClientMessage> Sent(size_t count)
    {
        EXPECT_TRUE(m_peer.WaitForClientMessages(count));
        return m_peer.GetClientMessages();
    }

    testcontent::MemoryLoader m_loader;
    testscript::ScriptArchive m_scripts;
    RecordingTick* m_pTick = nullptr;
    vmk::shared_ptr<IfType> m_pLayer;
    vmk::shared_ptr<IfType> m_pDragged;
    vmk::shared_ptr<IfType> m_pTarget;
};

// ---- Component drags ----

TEST_F(ClientTouchInteractionTest, ADragStartsOnePixelPastTheDeadZoneOnceTheDelayHasPassed)
{
    // Far enough at once, but the delay is two ticks.
    Press();
    EXPECT_FALSE(DragTo(130, 60)) << "tick 0";
    EXPECT_FALSE(DragTo(130, 60)) << "tick 1";
    EXPECT_TRUE(DragTo(130, 60)) << "tick 2";

    struct Case {
        int32_t m_x;
        int32_t m_y;
        bool m_drags;
    };
    // The press position is (110, 60) and the dead zone 4.
    const Case cases[] = {{114, 60, false}, {115, 60, true}, {106, 56, false}, {110, 55, true}, {105, 60, true}};
    for (const Case& c : cases) {
        Press(5);
        EXPECT_EQ(DragTo(c.m_x, c.m_y), c.m_drags) << c.m_x << ", " << c.m_y;
        EXPECT_NE(m_pClient->GetComponentPress().m_pPressed, nullptr) << "the drag goes on";
    }
}

TEST_F(ClientTouchInteractionTest, TheDragPositionStaysInsideTheLayer)
{
    // Pressed at the area's corner: a pointer far outside clamps back onto
    // the press position, so no drag starts however far it went.
    Press(5);
    ComponentPressRecord& press = m_pClient->GetComponentPress();
    press.m_pressX = 100;
    press.m_pressY = 50;
    EXPECT_FALSE(DragTo(-5000, -5000));
    press.m_pressX = 280; // 100 + 200 - 20
    press.m_pressY = 140; // 50 + 100 - 10
    EXPECT_FALSE(DragTo(9000, 9000));
    // A component wider than its layer keeps to the area's start, never
    // before it.
    m_pDragged->m_resolvedWidth = 300;
    m_pDragged->m_resolvedHeight = 300;
    press.m_pressX = 100;
    press.m_pressY = 50;
    EXPECT_FALSE(DragTo(-5000, 9000));
    EXPECT_FALSE(DragTo(9000, -5000));
}

TEST_F(ClientTouchInteractionTest, TheDragHookRunsOnEveryDragTickAndTheDropHookOnce)
{
    // Within the dead zone: no drag, so no drag hook; released as a tap,
    // which runs no drop hook either.
    Press(5);
    EXPECT_FALSE(DragTo(112, 60));
    Input().m_state = Touch::STATE_COMPONENT_DROP;
    m_pClient->UpdateTouchInteraction();
    EXPECT_EQ(Varp(VARP_DRAGS), 0);
    EXPECT_EQ(Varp(VARP_DROPS), 0);

    // Dragged over two ticks: the hook runs on each with the position in
    // the layer's area.
    Press(5);
    ASSERT_TRUE(DragTo(140, 70));
    EXPECT_EQ(Varp(VARP_DRAGS), 1);
    ASSERT_TRUE(DragTo(150, 85));
    EXPECT_EQ(Varp(VARP_DRAGS), 2);
    EXPECT_EQ(Varp(VARP_DRAG_X), 50);
    EXPECT_EQ(Varp(VARP_DRAG_Y), 35);

    // Dropped onto the target: the drag-complete hook once, with the target.
    m_pClient->GetComponentPress().m_pDropTarget = m_pTarget;
    Input().m_state = Touch::STATE_COMPONENT_DROP;
    m_pClient->UpdateTouchInteraction();
    m_pClient->UpdateTouchInteraction();
    EXPECT_EQ(Varp(VARP_DROPS), 1);
    EXPECT_EQ(Varp(VARP_DROP_TARGET), TARGET_ID);
    EXPECT_EQ(Varp(VARP_DRAGS), 2);
}

TEST_F(ClientTouchInteractionTest, TheTargetHooksRunOncePerCall)
{
    m_pClient->RunTargetHook(m_pTarget, true);
    m_pClient->RunTargetHook(m_pTarget, false);
    m_pClient->RunTargetHook(m_pTarget, false);
    // A component without the hooks and no component run nothing.
    m_pClient->RunTargetHook(m_pLayer, true);
    m_pClient->RunTargetHook(nullptr, true);
    EXPECT_EQ(Varp(VARP_TARGET_ENTERS), 1);
    EXPECT_EQ(Varp(VARP_TARGET_LEAVES), 2);
}

TEST_F(ClientTouchInteractionTest, APressTheWalkNoLongerReachesIsReleasedAfterThePressTick)
{
    Press();
    m_pClient->GetComponentPress().m_draggable = 0;
    m_pClient->UpdateTouchInteraction();
    EXPECT_NE(m_pClient->GetComponentPress().m_pPressed, nullptr) << "the press tick is let pass";
    m_pClient->UpdateTouchInteraction();
    EXPECT_EQ(m_pClient->GetComponentPress().m_pPressed, nullptr);

    // A gesture other than press, drag and drop lets go too.
    Press(3);
    Input().m_state = Touch::STATE_SCROLL;
    m_pClient->UpdateTouchInteraction();
    EXPECT_EQ(m_pClient->GetComponentPress().m_pPressed, nullptr);
}

TEST_F(ClientTouchInteractionTest, ADropOntoATargetSendsMessage40WhenTheDragDepthFindsItsAncestor)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(3);
    m_pDragged->m_objectId = 0x1234;
    m_pTarget->m_objectId = 0x0506;
    struct Case {
        int32_t m_depth;
        bool m_target;
        bool m_sends;
    };
    // The layer is level 1, the root level 2; level 3 does not exist.
    const Case cases[] = {{0, true, false}, {3, true, false}, {1, false, false}, {2, true, true}, {1, true, true}};
    size_t expected = 0;
    for (const Case& c : cases) {
        m_pDragged->m_flags = c.m_depth << 17;
        Press(5);
        ASSERT_TRUE(DragTo(140, 70));
        m_pClient->GetComponentPress().m_pDropTarget = c.m_target ? m_pTarget : nullptr;
        Input().m_state = Touch::STATE_COMPONENT_DROP;
        m_pClient->UpdateTouchInteraction();
        EXPECT_EQ(m_pClient->GetComponentPress().m_pPressed, nullptr) << "released";
        expected += c.m_sends ? 1 : 0;
    }
    ASSERT_EQ(expected, 2u);
    m_pClient->SendContinue(1, 1); // a marker: nothing else may come before it
    const std::vector<PeerClientMessage> sent = Sent(expected + 1);
    ASSERT_EQ(sent.size(), expected + 1);
    const PeerBytes drop{0xFF, 0xFF,                   // target sub id
                         0x00, 0x09, 0x00, 0x03,       // target id
                         0x00, 0x02, 0x00, 0x09,       // dragged id, bytes 1, 0, 3, 2
                         0x7F, 0xFF,                   // dragged sub id, LE, low + 128
                         0x12, 0x34,                   // dragged object
                         0x06, 0x05};                  // target object, LE
    for (size_t i = 0; i < expected; ++i) {
        EXPECT_EQ(sent[i].m_kind, KIND_DROP);
        EXPECT_EQ(sent[i].m_payload, drop);
    }
    EXPECT_EQ(sent[expected].m_kind, 39);
}

// ---- Item presses ----

TEST_F(ClientTouchInteractionTest, AnItemIsPressedOnlyWhenItsComponentAllowsItAndTheKeyRuleHolds)
{
    struct Case {
        int32_t m_events;
        bool m_needsKey;
        bool m_keyHeld;
        bool m_pressed;
    };
    const Case cases[] = {
        {0, false, false, false},      {1 << 27, false, false, false}, {1 << 28, false, false, true},
        {1 << 29, false, false, true}, {1 << 28, true, false, false},  {1 << 28, true, true, true},
    };
    for (const Case& c : cases) {
        m_pTarget->m_flags = c.m_events;
        m_pClient->GetInput().SetItemPressKeyNeeded(c.m_needsKey);
        Input().m_keyHeld[81] = c.m_keyHeld ? 1 : 0;
        Input().m_startX[0] = 33;
        Input().m_startY[0] = 44;
        EXPECT_EQ(m_pClient->BeginItemPress(TARGET_ID, 6), c.m_pressed) << c.m_events << c.m_needsKey << c.m_keyHeld;
    }
    ASSERT_TRUE(m_pClient->HasPressedItem());
    const ItemPressRecord& item = m_pClient->GetItemPress();
    EXPECT_EQ(item.m_pComponent, m_pTarget);
    EXPECT_EQ(item.m_slot, 6);
    EXPECT_EQ(item.m_pressX, 33);
    EXPECT_EQ(item.m_pressY, 44);

    // A second item replaces the first.
    m_pDragged->m_flags = 1 << 29;
    m_pClient->GetInput().SetItemPressKeyNeeded(false);
    EXPECT_TRUE(m_pClient->BeginItemPress(DRAGGED_ID, 2));
    EXPECT_EQ(item.m_pComponent, m_pDragged);
    EXPECT_EQ(item.m_slot, 2);
    EXPECT_FALSE(m_pClient->HasPressedComponent());
}

// ---- Touch scrolls ----

class TouchScrollTest : public ClientTouchInteractionTest {
protected:
    void Scroll(int32_t scrollY, int32_t scrollHeight)
    {
        m_pLayer->m_scrollY = scrollY;
        m_pLayer->m_scrollHeight = scrollHeight;
        m_pLayer->m_scrollWidth = 200;
        ComponentScrollRecord& scroll = m_pClient->GetTouchScroll();
        scroll = ComponentScrollRecord{};
        scroll.m_pLayer = m_pLayer;
        scroll.m_active = 1;
        Input().m_state = Touch::STATE_PRESSED;
        m_pClient->UpdateTouchInteraction();
    }
    void Step(int32_t state)
    {
        Input().m_state = state;
        m_pClient->GetTouchScroll().m_active = 1;
        m_pClient->UpdateTouchInteraction();
    }
};

TEST_F(TouchScrollTest, AFingerScrollsTwiceItsDistanceAndAFlingSlowsByThreePercentATick)
{
    Scroll(400, 1000);
    Input().m_startX[0] = 50;
    Input().m_startY[0] = 80;
    Input().m_currentX[0] = 50;
    Input().m_currentY[0] = 50; // 30 up
    Step(Touch::STATE_SCROLL);
    EXPECT_EQ(m_pLayer->m_scrollY, 460);
    EXPECT_EQ(m_pClient->GetTouchScroll().m_moved, 1);

    // A fling of 50 pixels a tick from 900.
    Scroll(900, 1000);
    for (int i = 0; i < 5; ++i) {
        Input().m_verticalDeltas.Add(50);
    }
    Step(Touch::STATE_SCROLL_RELEASED);
    std::vector<int32_t> positions{m_pLayer->m_scrollY};
    for (int i = 0; i < 3; ++i) {
        Step(Touch::STATE_RELEASED);
        positions.push_back(m_pLayer->m_scrollY);
    }
    // 100, then 2 x 48, 2 x 46, 2 x 44.
    EXPECT_EQ(positions, (std::vector<int32_t>{800, 704, 612, 524}));
    EXPECT_NE(m_pClient->GetTouchScroll().m_pLayer, nullptr);
}

TEST_F(TouchScrollTest, AFlingThatHitsTheLimitStopsOnTheNextTick)
{
    Scroll(60, 1000);
    ComponentScrollRecord& scroll = m_pClient->GetTouchScroll();
    scroll.m_velocityY = 50;
    Step(Touch::STATE_RELEASED);
    EXPECT_EQ(m_pLayer->m_scrollY, 0);
    ASSERT_NE(scroll.m_pLayer, nullptr);
    Step(Touch::STATE_RELEASED);
    EXPECT_EQ(m_pLayer->m_scrollY, 0);
    EXPECT_EQ(scroll.m_velocityY, 0);
    EXPECT_EQ(scroll.m_pLayer, nullptr) << "released";
}

TEST_F(TouchScrollTest, ContentSmallerThanTheLayerStaysAtZero)
{
    // 50 of content in a layer 100 high: the range is empty, not negative.
    Scroll(0, 50);
    Input().m_startY[0] = 80;
    Input().m_currentY[0] = 20;
    Step(Touch::STATE_SCROLL);
    EXPECT_EQ(m_pLayer->m_scrollY, 0);
    EXPECT_EQ(m_pClient->GetTouchScroll().m_moved, 0);
    EXPECT_NE(m_pClient->GetTouchScroll().m_pLayer, nullptr) << "the finger is still down";
    Input().m_startY[0] = 20;
    Input().m_currentY[0] = 80;
    Step(Touch::STATE_SCROLL);
    EXPECT_EQ(m_pLayer->m_scrollY, 0);
}

TEST_F(TouchScrollTest, ALayerOffScreenIsLetGo)
{
    Scroll(400, 1000);
    m_pClient->GetTouchScroll().m_active = 0;
    Input().m_state = Touch::STATE_SCROLL;
    m_pClient->UpdateTouchInteraction();
    EXPECT_EQ(m_pClient->GetTouchScroll().m_pLayer, nullptr);
    EXPECT_EQ(m_pLayer->m_scrollY, 400);
}

// ---- Minimap and world view ----

class MinimapInputTest : public ClientTouchInteractionTest {
protected:
    void SetUp() override
    {
        ClientTouchInteractionTest::SetUp();
        m_pMinimap = vmk::make_shared<IfType>(GROUP << 16 | 40);
        m_pMinimap->m_graphic = MINIMAP_GRAPHIC;
        auto pPlayer = vmk::make_shared<Player>();
        pPlayer->m_fineX = 64 * 128 + 64;
        pPlayer->m_fineZ = 64 * 128 + 64;
        m_pClient->GetEntities().SetLocalPlayer(pPlayer);
        m_pClient->GetEntities().SetLocalPlayerIndex(7);
        m_pClient->GetBuildArea().SetMapBase(3200, 3300);
    }
    void TearDown() override
    {
        m_pMinimap = nullptr;
        ClientTouchInteractionTest::TearDown();
    }
    // A tap at (dx, dy) in a minimap placed at (300, 10).
    void Tap(int32_t dx, int32_t dy)
    {
        Input().m_state = Touch::STATE_TAP;
        SetPointer(300 + dx, 10 + dy);
        m_pClient->UpdateMinimapInput(m_pMinimap, 300, 10, true);
    }
    vmk::shared_ptr<IfType> m_pMinimap;
};

TEST_F(MinimapInputTest, ATapWalksWithTheConstantBytesAndRunsTheTriggerOncePerTile)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(2);
    m_pClient->GetCamera().SetDrawnYaw(512);
    m_pClient->GetMinimap().SetScale(2);
    Input().m_keyHeld[82] = 1;
    Tap(15, 5);
    // Released: the controller goes back to idle.
    EXPECT_EQ(Input().m_state, Touch::STATE_IDLE) << "the gesture ends";
    // Offsets (5, -5) from the centre, a quarter turn, 2 pixels a tile:
    // tile (62, 67) of the area.
    EXPECT_EQ(m_pClient->GetMinimenuActionState().m_lastTriggerX, 62);
    EXPECT_EQ(m_pClient->GetMinimenuActionState().m_lastTriggerZ, 67);
    EXPECT_EQ(Varp(VARP_WALK_TRIGGERS), 1);
    Tap(15, 5);
    EXPECT_EQ(Varp(VARP_WALK_TRIGGERS), 1) << "the same tile runs no trigger";
    const std::vector<PeerClientMessage> sent = Sent(2);
    ASSERT_EQ(sent.size(), 2u);
    const PeerBytes walk{0x0D, 0x27,             // 3300 + 67
                         0x7F,                   // key 82 held: 128 - 1
                         0x0C, 0x3E,             // 3200 + 62, low byte + 128
                         0x05, 0xFB,             // the offsets from the centre
                         0x02, 0x00,             // camera yaw
                         57,   0,    0,    89,   // constant bytes
                         0x20, 0x40, 0x20, 0x40, // the player's fine x and z
                         63};
    for (const PeerClientMessage& message : sent) {
        EXPECT_EQ(message.m_kind, KIND_WALK);
        EXPECT_EQ(message.m_payload, walk);
    }
    // Another tile (two pixels a tile) runs it again.
    Tap(17, 5);
    EXPECT_EQ(Varp(VARP_WALK_TRIGGERS), 2);
}

TEST_F(MinimapInputTest, ATapOnTheFrameOutsideTheRowSpanSendsNothingAndKeepsTheGesture)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    Tap(3, 0);
    EXPECT_EQ(Input().m_state, Touch::STATE_TAP);
    EXPECT_EQ(m_pClient->GetMinimenuActionState().m_lastTriggerX, -1);
    EXPECT_EQ(Varp(VARP_WALK_TRIGGERS), 0);
    Tap(10, 0); // the first clear pixel of the row
    EXPECT_EQ(Input().m_state, Touch::STATE_IDLE);
    EXPECT_EQ(Varp(VARP_WALK_TRIGGERS), 1);
    const std::vector<PeerClientMessage> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, KIND_WALK);
}

TEST_F(MinimapInputTest, TheWheelAndPinchZoomBetweenTwoAndEightAndRebuildTheImage)
{
    m_pClient->GetSwitches().m_minimapZoomEnabled = 1;
    m_pClient->SetCurrentLevel(2);
    Input().m_state = Touch::STATE_IDLE;
    struct Case {
        int32_t m_wheel;
        int32_t m_pinch;
        int32_t m_zoom;
    };
    const Case cases[] = {
        {-1, 0, 5}, {0, -3, 6}, {0, 0, 6}, {5, -5, 5}, {-1, 0, 6}, {-1, 0, 7}, {-1, 0, 8}, {-1, 0, 8},
    };
    for (const Case& c : cases) {
        m_pClient->GetComponentInput().m_scrollAmount = c.m_wheel;
        m_pClient->GetComponentInput().m_secondScrollAmount = c.m_pinch;
        m_pClient->UpdateMinimapInput(m_pMinimap, 300, 10, true);
        EXPECT_EQ(m_pClient->GetMinimapScale(), c.m_zoom) << c.m_wheel << ", " << c.m_pinch;
        // The image is drawn again at the new size.
        const size_t side = size_t(m_pClient->GetMinimapImageSide());
        EXPECT_EQ(m_pClient->GetMinimapPixels().size(), side * side) << c.m_wheel << ", " << c.m_pinch;
    }
    EXPECT_EQ(m_pClient->GetMinimap().GetHover(), m_pMinimap);
    EXPECT_TRUE(m_pClient->GetTouchInputHost().IsPointerOverMinimap());

    m_pClient->UpdateMinimapInput(m_pMinimap, 300, 10, false);
    EXPECT_EQ(m_pClient->GetMinimap().GetHover(), nullptr);
    // The minimap takes no input in state 2; the hover stays as it was.
    m_pClient->GetMinimap().SetState(2);
    m_pClient->GetComponentInput().m_scrollAmount = 1;
    m_pClient->UpdateMinimapInput(m_pMinimap, 300, 10, true);
    EXPECT_EQ(m_pClient->GetMinimap().GetHover(), nullptr);
    EXPECT_EQ(m_pClient->GetMinimapScale(), 8);
}

TEST_F(ClientTouchInteractionTest, OverlaysDrawnLastTakeInputFirstThenTheRestInSlotOrder)
{
    EntityOverlays& overlays = m_pClient->GetEntityOverlays();
    std::vector<int32_t> slots;
    for (int i = 0; i < 4; ++i) {
        slots.push_back(overlays.AllocateSlot());
    }
    // Drawn last frame: 2, 0, 3 (3 on top); 0 freed since; 1 not drawn.
    m_pClient->GetDrawing().GetOverlayDrawOrder() = {slots[2], slots[0], slots[3]};
    overlays.FreeSlot(slots[0]);
    m_pClient->UpdateWorldViewInput(0, 0, 100, 100, 0, 0);
    const auto idOf = [&](int32_t slot) { return overlays.GetComponent(slot)->m_id; };
    EXPECT_EQ(m_pTick->m_lists, (std::vector<int32_t>{idOf(slots[3]), idOf(slots[2]), idOf(slots[1])}));
}

TEST_F(ClientTouchInteractionTest, TheWalkClickSendsMessage95AndClearsTheClick)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    m_pClient->GetBuildArea().SetMapBase(3200, 3300);
    m_pClient->UpdateWorldClick();
    WorldShared& world = GetWorldShared();
    world.m_clickedX = 10;
    world.m_clickedZ = 20;
    world.m_clickWalk = true;
    Input().m_keyHeld[82] = 1;
    Input().m_keyHeld[81] = 1;
    m_pClient->UpdateWorldClick();
    EXPECT_EQ(world.m_clickedX, -1);
    EXPECT_EQ(m_pClient->GetMinimenuActionState().m_lastTriggerX, 10);
    EXPECT_EQ(m_pClient->GetMinimenuActionState().m_lastTriggerZ, 20);
    m_pClient->UpdateWorldClick(); // cleared: nothing more
    EXPECT_EQ(Varp(VARP_WALK_TRIGGERS), 1);
    const std::vector<PeerClientMessage> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, KIND_WORLD_CLICK);
    // 3320 big-endian, 128 - 2, 3210 with the low byte + 128.
    EXPECT_EQ(sent[0].m_payload, (PeerBytes{0x0C, 0xF8, 0x7E, 0x0C, 0x0A}));
}

} // namespace
} // namespace zun::tidemark::testing_connection
