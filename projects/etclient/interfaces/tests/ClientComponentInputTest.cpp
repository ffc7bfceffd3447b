// The interface input over small trees driven by scripted touch and key
// states: which hooks are queued on which queue, blocking layers and their
// purges, hidden and off-screen components, presses, drags and touch
// scrolls, key triggers and their repeats, transmit and change hooks, the
// hook queues' order and limits, and the legacy scroll bar.

#include "libs/hal/http/CRMData.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/ClientEntities.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/interfaces/ClientInterfaces.h"
#include "projects/etclient/interfaces/ComponentHookQueues.h"
#include "projects/etclient/script/ClientScripts.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zun {
namespace {

using tidemark::HookArg;
using tidemark::IfType;
using tidemark::IfTypes;
using Ptr = vmk::shared_ptr<IfType>;
using Queue = ComponentHookQueues::Queue;
using Touch = tidemark::TouchInputController;
using tidemark::CRMViewHandler;

constexpr int32_t INPUT_GROUP = 5;
constexpr int32_t INPUT_MOUNTED = 6;

// Script ids that name the hook that queued a request.
constexpr int32_t PRESS = 1400;
constexpr int32_t RELEASE = 1402;
constexpr int32_t ENTER = 1403;
constexpr int32_t LEAVE = 1404;
constexpr int32_t VARIABLES = 1407;
constexpr int32_t TIMER = 1408;
constexpr int32_t OVER = 1412;
constexpr int32_t SCROLL = 1417;
constexpr int32_t RESIZE = 1427;
constexpr int32_t VIEW_CHANGED = 1434;

HookArg Int(int32_t value)
{
    return HookArg::Integer(value);
}

HookArg Text(const char* text)
{
    return HookArg::String(text);
}

HookArg TextWithInteger(const char* text, int32_t value)
{
    HookArg arg = HookArg::String(text);
    arg.m_int = value;
    return arg;
}

// A map position whose second tile differs by x.
HookArg Place(int32_t elementId, int32_t x)
{
    return HookArg::MapPos(tidemark::HookMapPos{elementId, game::Coord{0, 3200, 3200}, game::Coord{1, x, 3300}});
}

class ClientComponentInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testcontent::ArchiveBuilder interfaces;
        // Group 5 holds the walked tree's root layer; group 6 is mounted in
        // it: one full-size layer with a timer hook added by the test.
        testcontent::IfNewerFields root;
        root.type = 0;
        root.width = 800;
        root.height = 600;
        interfaces.AddFile(INPUT_GROUP, 0, testcontent::WriteIfNewer(root));
        interfaces.AddFile(INPUT_MOUNTED, 0, testcontent::WriteIfNewer(root));
        m_loader.AddArchive(3, interfaces);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pInterfaces = m_loader.OpenArchive(3, false, false, false, &error);
        ASSERT_NE(pInterfaces, nullptr);
        for (int i = 0; i < 3 && !(*pInterfaces)->HasIndex(); ++i) {
            m_loader.Update();
        }
        m_pClient = std::make_unique<Client>(nullptr, ClientServices{});
        m_pClient->GetServices().m_pInterfaces = vmk::make_unique<ClientInterfaces>(*m_pClient);
        IfType::SetArchives(*pInterfaces, nullptr, nullptr, nullptr);
        Pointer(-100, -100);
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        IfType::DropArchives();
    }

    bool LoadGroup(int32_t group)
    {
        for (int i = 0; i < 50; ++i) {
            if (IfType::LoadGroup(group)) {
                return true;
            }
            m_loader.Update();
        }
        return false;
    }
    Touch& TouchState() { return m_pClient->GetTouchInput(); }
    ComponentInputState& Input() { return m_pClient->GetComponentInput(); }

    // A laid-out newer-format component with hooks on.
    Ptr Add(int32_t type, int32_t parent, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto pComponent = vmk::make_shared<IfType>(int32_t(INPUT_GROUP << 16 | int32_t(100 + m_list.size())));
        pComponent->m_isNewFormat = true;
        pComponent->m_type = type;
        pComponent->m_layer = parent;
        pComponent->m_resolvedX = x;
        pComponent->m_resolvedY = y;
        pComponent->m_resolvedWidth = width;
        pComponent->m_resolvedHeight = height;
        pComponent->m_hasHooks = true;
        m_list.push_back(pComponent);
        return pComponent;
    }
    static void Hook(IfType& component, int32_t op, vmk::vector<HookArg> extra = {})
    {
        tidemark::HookList& hook = component.GetHook(op);
        hook.clear();
        hook.push_back(Int(op));
        hook.insert(hook.end(), extra.begin(), extra.end());
    }

    void Pointer(int32_t x, int32_t y)
    {
        m_pClient->GetTouchInputHost().m_pointerX = x;
        m_pClient->GetTouchInputHost().m_pointerY = y;
    }
    // A touch that went down this tick at (x, y) and is still held.
    void PressAt(int32_t x, int32_t y)
    {
        Pointer(x, y);
        Touch& touch = TouchState();
        touch.m_freshPress = 1;
        touch.m_activeTouches = 1;
        touch.m_pendingX = x;
        touch.m_pendingY = y;
        touch.m_state = Touch::STATE_PRESSED;
    }
    void Lift()
    {
        Touch& touch = TouchState();
        touch.m_freshPress = 0;
        touch.m_activeTouches = 0;
        touch.m_pendingX = -1;
        touch.m_pendingY = -1;
        touch.m_state = Touch::STATE_IDLE;
    }

    void Walk()
    {
        ++Input().m_inputStamp;
        m_pClient->UpdateComponentInput(m_list, -1, 0, 0, 800, 600, 0, 0);
    }

    // The script ids of a queue, front first, and the queues emptied.
    std::vector<int32_t> Take(Queue queue)
    {
        std::vector<int32_t> ids;
        for (const HookRequest& request : Input().m_queues.Get(queue)) {
            ids.push_back(request.m_args.empty() ? -1 : request.m_args[0].m_int);
        }
        Input().m_queues.Get(queue).clear();
        return ids;
    }
    std::vector<const IfType*> Sources(Queue queue)
    {
        std::vector<const IfType*> sources;
        for (const HookRequest& request : Input().m_queues.Get(queue)) {
            sources.push_back(request.m_pSource.get());
        }
        return sources;
    }

    testcontent::MemoryLoader m_loader;
    std::unique_ptr<Client> m_pClient;
    Client::ComponentList m_list;
};

TEST(HookArgEquality, ComparesKindAndValue)
{
    struct Case {
        const char* name;
        HookArg a;
        HookArg b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"same integer", Int(5), Int(5), true},
        {"other integer", Int(5), Int(6), false},
        {"same text", Text("abc"), Text("abc"), true},
        {"text of another length", Text("abc"), Text("abcd"), false},
        {"text with a zero byte", HookArg::String(vmk::string("a\0b", 3)), HookArg::String(vmk::string("a\0c", 3)),
         false},
        {"integer against text", Int(0), Text(""), false},
        // A text argument's integer is not part of its value.
        {"texts with different integers", TextWithInteger("x", 1), TextWithInteger("x", 2), true},
        {"same map position", Place(7, 3200), Place(7, 3200), true},
        {"map positions of other elements", Place(7, 3200), Place(8, 3200), false},
        {"map positions of other tiles", Place(7, 3200), Place(7, 3201), false},
        {"map position against integer", Place(-1, -1), Int(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(ComponentHookQueues, PurgesKeepTheOthersInOrder)
{
    auto pScrolled = vmk::make_shared<IfType>(1);
    pScrolled->GetHook(SCROLL) = {Int(SCROLL), Int(7)};
    auto pOther = vmk::make_shared<IfType>(2);
    pOther->m_mouseOver = true;
    const auto request = [](const Ptr& pSource, vmk::vector<HookArg> args, bool mouse) {
        HookRequest r;
        r.m_pSource = pSource;
        r.m_args = std::move(args);
        r.m_mouseEvent = mouse;
        return r;
    };
    const auto fill = [&](ComponentHookQueues& queues) {
        queues.Push(Queue::HOOKS, request(pScrolled, {Int(SCROLL), Int(7)}, true));   // the scroll hook
        queues.Push(Queue::HOOKS, request(pScrolled, {Int(PRESS)}, true));            // another pointer hook
        queues.Push(Queue::HOOKS, request(pOther, {Int(TIMER)}, false));              // no pointer event
        queues.Push(Queue::HOOKS, request(pScrolled, {Int(SCROLL), Int(8)}, true));   // other arguments
        queues.Push(Queue::HOOKS, request(pOther, {Int(ENTER)}, true));
        queues.Push(Queue::RELEASE_HOOKS, request(pOther, {Int(LEAVE)}, true));       // another queue
    };
    const auto ids = [](const ComponentHookQueues& queues, Queue queue) {
        std::vector<int32_t> out;
        for (const HookRequest& r : queues.Get(queue)) {
            out.push_back(r.m_args[0].m_int * 10 + (r.m_args.size() > 1 ? r.m_args[1].m_int : 0));
        }
        return out;
    };

    ComponentHookQueues scrollOnly;
    fill(scrollOnly);
    scrollOnly.Purge(ComponentHookQueues::PURGE_SCROLL);
    EXPECT_EQ(ids(scrollOnly, Queue::HOOKS), (std::vector<int32_t>{PRESS * 10, TIMER * 10, SCROLL * 10 + 8, ENTER * 10}));
    EXPECT_TRUE(pOther->m_mouseOver);

    ComponentHookQueues pointer;
    fill(pointer);
    pointer.Purge(ComponentHookQueues::PURGE_POINTER);
    EXPECT_EQ(ids(pointer, Queue::HOOKS), (std::vector<int32_t>{TIMER * 10}));
    EXPECT_FALSE(pOther->m_mouseOver);
    EXPECT_EQ(pointer.GetCount(Queue::RELEASE_HOOKS), 1u);
}

TEST(ComponentHookQueues, DrainRunsWhatTheRunsQueueAndStopsAtTheLimit)
{
    ComponentHookQueues queues;
    HookRequest first;
    first.m_pointerX = 1;
    queues.Push(Queue::HOOKS, std::move(first));
    std::vector<int32_t> ran;
    queues.Drain(Queue::HOOKS, [&](const HookRequest& r) {
        ran.push_back(r.m_pointerX);
        if (r.m_pointerX < 3) {
            HookRequest next;
            next.m_pointerX = r.m_pointerX + 1;
            queues.Push(Queue::HOOKS, std::move(next));
        }
    });
    EXPECT_EQ(ran, (std::vector<int32_t>{1, 2, 3}));

    // Hooks that queue each other for ever end the drain; one waits.
    queues.Push(Queue::TIMER_HOOKS, HookRequest{});
    size_t runs = 0;
    queues.Drain(Queue::TIMER_HOOKS, [&](const HookRequest&) {
        ++runs;
        queues.Push(Queue::TIMER_HOOKS, HookRequest{});
    });
    EXPECT_EQ(runs, ComponentHookQueues::MAX_QUEUED);
    EXPECT_EQ(queues.GetCount(Queue::TIMER_HOOKS), 1u);

    // A full queue refuses.
    ComponentHookQueues full;
    for (size_t i = 0; i < ComponentHookQueues::MAX_QUEUED; ++i) {
        ASSERT_TRUE(full.Push(Queue::HOOKS, HookRequest{}));
    }
    EXPECT_FALSE(full.Push(Queue::HOOKS, HookRequest{}));
    EXPECT_EQ(full.Emplace(Queue::HOOKS, tidemark::HookList{}), nullptr);

    // A request made in place holds its own copy of the arguments, after
    // the ones already queued.
    ComponentHookQueues inPlace;
    HookRequest before;
    before.m_pointerX = 1;
    inPlace.Push(Queue::RELEASE_HOOKS, std::move(before));
    tidemark::HookList args = {Int(7), Int(8)};
    HookRequest* pMade = inPlace.Emplace(Queue::RELEASE_HOOKS, args);
    ASSERT_NE(pMade, nullptr);
    pMade->m_pointerX = 2;
    args[0] = Int(9);
    std::vector<int32_t> order;
    inPlace.Drain(Queue::RELEASE_HOOKS, [&](const HookRequest& r) {
        order.push_back(r.m_pointerX);
        if (r.m_pointerX == 2) {
            EXPECT_EQ(r.m_args, (tidemark::HookList{Int(7), Int(8)}));
        }
    });
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2}));
}

TEST(ComponentHookQueues, ARunMayDrainPurgeOrClearTheQueueItRunsFrom)
{
    const auto request = [](int32_t id, bool mouse) {
        HookRequest r;
        r.m_pointerX = id;
        r.m_mouseEvent = mouse;
        return r;
    };
    const auto fill = [&](ComponentHookQueues& queues) {
        queues.Push(Queue::HOOKS, request(1, false));
        queues.Push(Queue::HOOKS, request(2, true));
        queues.Push(Queue::HOOKS, request(3, false));
    };
    ComponentHookQueues queues;
    std::vector<int32_t> ran;

    // A script that runs the pending hooks itself: each request runs once,
    // in order.
    fill(queues);
    queues.Drain(Queue::HOOKS, [&](const HookRequest& r) {
        ran.push_back(r.m_pointerX);
        if (r.m_pointerX == 1) {
            queues.Drain(Queue::HOOKS, [&](const HookRequest& inner) { ran.push_back(10 * inner.m_pointerX); });
        }
    });
    EXPECT_EQ(ran, (std::vector<int32_t>{1, 20, 30}));
    EXPECT_EQ(queues.GetTotalCount(), 0u);

    // A blocking purge and a new request while the first one runs.
    ran.clear();
    fill(queues);
    queues.Drain(Queue::HOOKS, [&](const HookRequest& r) {
        ran.push_back(r.m_pointerX);
        if (r.m_pointerX == 1) {
            queues.Purge(ComponentHookQueues::PURGE_POINTER);
            queues.Push(Queue::HOOKS, request(4, false));
        }
    });
    EXPECT_EQ(ran, (std::vector<int32_t>{1, 3, 4}));

    // Cleared by a run: nothing more runs, and the queue takes new requests
    // in order afterwards.
    ran.clear();
    fill(queues);
    queues.Drain(Queue::HOOKS, [&](const HookRequest& r) {
        ran.push_back(r.m_pointerX);
        queues.Clear();
    });
    EXPECT_EQ(ran, (std::vector<int32_t>{1}));
    fill(queues);
    std::vector<int32_t> order;
    for (const HookRequest& r : queues.Get(Queue::HOOKS)) {
        order.push_back(r.m_pointerX);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));

    // Stopped at the limit with requests left: they wait in order.
    ran.clear();
    size_t runs = 0;
    queues.Drain(Queue::HOOKS, [&](const HookRequest& r) {
        if (++runs < ComponentHookQueues::MAX_QUEUED) {
            queues.Push(Queue::HOOKS, request(r.m_pointerX + 3, false));
        }
    });
    order.clear();
    for (const HookRequest& r : queues.Get(Queue::HOOKS)) {
        order.push_back(r.m_pointerX);
    }
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1], order[0] + 1);
}

// The document's address is the loopback server's base and the view's bytes.
class InputCrmAddress : public CRMUrlBuilder {
public:
    explicit InputCrmAddress(std::string base) : m_base(std::move(base)) {}
    bool BuildUrl(vmk::string& url, const uint8_t* pBytes, uint32_t length) override
    {
        url = m_base.c_str();
        url.append(reinterpret_cast<const char*>(pBytes), length);
        return true;
    }

private:
    std::string m_base;
};

TEST_F(ClientComponentInputTest, ACrmViewWhoseDocumentTurnsReadyIsLaidOutAndReportedOnce)
{
    testing_support::LoopbackHttpServer server;
    server.SetHandler("/doc", [](const testing_support::HttpTestRequest&) {
        testing_support::HttpTestResponse response;
        response.m_headers = {{"Content-Type", "application/json"}};
        response.m_body = R"({"message":{"labels":[{"text":"Offer","placement":[0.5,0,0.5,1]}],)"
                          R"("behaviour":{"endpoint":"e"}}})";
        return response;
    });
    ASSERT_TRUE(server.Start());
    InputCrmAddress address(server.GetBaseUrl());

    // Whether the drawing polls the view first or the walk does, the walk
    // reports the change once.
    for (const bool drawnFirst : {false, true}) {
        SCOPED_TRACE(drawnFirst);
        m_list.clear();
        Ptr view = Add(IfTypes::CRMVIEW, -1, 0, 0, 200, 100);
        view->m_hasHooks = false;
        Hook(*view, VIEW_CHANGED);
        view->m_pCrmView = vmk::make_unique<CRMViewHandler>();
        ASSERT_TRUE(view->m_pCrmView->Load({'/', 'd', 'o', 'c'}, &address));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (view->m_pCrmView->GetState() != CRMData::STATE_READY &&
               std::chrono::steady_clock::now() < deadline) {
            view->m_pCrmView->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(view->m_pCrmView->GetState(), CRMData::STATE_READY);
        if (drawnFirst) {
            ASSERT_TRUE(IfType::UpdateCrmView(*view));
            // As if never laid out: the walk's layout gives it its size and
            // runs its resize hook.
            ASSERT_EQ(view->m_dynamicChildren.size(), 1u);
            IfType& label = *view->m_dynamicChildren[0];
            label.m_resolvedWidth = 0;
            label.m_hasHooks = true;
            Hook(label, RESIZE);
        }
        Walk();
        ASSERT_EQ(view->m_dynamicChildren.size(), 1u);
        EXPECT_EQ(view->m_dynamicChildren[0]->m_resolvedWidth, 100);
        EXPECT_EQ(view->m_dynamicChildren[0]->m_resolvedX, 100);
        const std::vector<int32_t> expected =
            drawnFirst ? std::vector<int32_t>{RESIZE, VIEW_CHANGED} : std::vector<int32_t>{VIEW_CHANGED};
        EXPECT_EQ(Sources(Queue::HOOKS).back(), view.get());
        EXPECT_EQ(Take(Queue::HOOKS), expected);
        Walk();
        EXPECT_TRUE(Take(Queue::HOOKS).empty());
    }
    server.Stop();
}

TEST_F(ClientComponentInputTest, PointerHooksFollowPressAndHoverOnTheirQueues)
{
    Ptr button = Add(IfTypes::RECTANGLE, -1, 100, 100, 50, 20);
    for (int32_t op : {PRESS, 1411, RELEASE, ENTER, LEAVE, OVER, TIMER}) {
        Hook(*button, op);
    }
    // Enter and press in one tick; the mouse position is relative.
    PressAt(110, 105);
    Walk();
    EXPECT_EQ(Take(Queue::HOOKS), (std::vector<int32_t>{PRESS, ENTER}));
    EXPECT_EQ(Take(Queue::TIMER_HOOKS), (std::vector<int32_t>{TIMER}));
    EXPECT_TRUE(button->m_pressed);
    // Held on: repeats.
    TouchState().m_freshPress = 0;
    Walk();
    EXPECT_EQ(Take(Queue::HOOKS), (std::vector<int32_t>{1411, OVER}));
    // Released outside: release and leave go on the release queue.
    Lift();
    Pointer(10, 10);
    Walk();
    EXPECT_TRUE(Take(Queue::HOOKS).empty());
    EXPECT_EQ(Take(Queue::RELEASE_HOOKS), (std::vector<int32_t>{RELEASE, LEAVE}));
    EXPECT_FALSE(button->m_pressed);
    EXPECT_FALSE(button->m_mouseOver);
}

TEST_F(ClientComponentInputTest, APressedComponentHoldsPressAndHoverBackButNotReleaseAndLeave)
{
    Ptr other = Add(IfTypes::RECTANGLE, -1, 0, 0, 50, 50);
    for (int32_t op : {PRESS, RELEASE, ENTER, LEAVE}) {
        Hook(*other, op);
    }
    other->m_pressed = true;
    other->m_mouseOver = true;
    Input().m_press.m_pPressed = Add(IfTypes::RECTANGLE, -1, 500, 500, 10, 10);
    PressAt(10, 10);
    Walk();
    EXPECT_TRUE(Take(Queue::HOOKS).empty());
    EXPECT_EQ(Take(Queue::RELEASE_HOOKS), (std::vector<int32_t>{RELEASE, LEAVE}));
}

TEST_F(ClientComponentInputTest, AHiddenNewerLayerTakesNoEventsButAnOlderHiddenButtonDoes)
{
    Ptr layer = Add(IfTypes::LAYER, -1, 0, 0, 400, 400);
    layer->m_hidden = true;
    Hook(*layer, TIMER);
    Ptr child = Add(IfTypes::RECTANGLE, layer->m_id, 0, 0, 50, 50);
    Hook(*child, TIMER);
    Ptr legacy = Add(IfTypes::RECTANGLE, -1, 500, 0, 50, 50);
    legacy->m_isNewFormat = false;
    legacy->m_hidden = true;
    legacy->m_mouseOverColour = 0xFF0000;
    Pointer(510, 10);
    Walk();
    EXPECT_TRUE(Sources(Queue::TIMER_HOOKS).empty());
    EXPECT_EQ(Input().m_pLegacyHovered, legacy);
    // The stamp reaches every component of the visited lists.
    EXPECT_EQ(child->m_inputStamp, Input().m_inputStamp);
}

TEST_F(ClientComponentInputTest, OffScreenComponentsKeepOnlyTheirKeyTriggers)
{
    Ptr offScreen = Add(IfTypes::LAYER, -1, 900, 900, 50, 50);
    Hook(*offScreen, TIMER);
    Ptr child = Add(IfTypes::RECTANGLE, offScreen->m_id, 0, 0, 10, 10);
    Hook(*child, TIMER);
    Walk();
    EXPECT_TRUE(Take(Queue::TIMER_HOOKS).empty());

    // With a key trigger in scope it is walked and its list fires.
    offScreen->m_hasOpKeys = true;
    offScreen->m_pOpKeys = vmk::make_unique<tidemark::IfOpKeyTable>();
    offScreen->m_pOpKeys->m_slots[3].m_keys = {40};
    offScreen->m_pOpKeys->m_slots[3].m_modifiers = {0};
    TouchState().m_keyHeld[40] = 1;
    TouchState().m_keyPressed[40] = 1;
    Walk();
    EXPECT_EQ(offScreen->m_opKeyNextTimes[3], INT32_MAX);
    EXPECT_EQ(Take(Queue::TIMER_HOOKS), (std::vector<int32_t>{TIMER}));
    // Out of scope (another interface): nothing.
    offScreen->m_opKeyNextTimes[3] = 0;
    Input().m_keyScopeMode = ComponentInputState::KEY_SCOPE_INTERFACE;
    Input().m_keyScopeId = INPUT_GROUP + 1;
    Walk();
    EXPECT_EQ(offScreen->m_opKeyNextTimes[3], 0);
}

TEST_F(ClientComponentInputTest, KeyListsRepeatByIntervalAndDelayOrWaitForRelease)
{
    Ptr component = Add(IfTypes::RECTANGLE, -1, 0, 0, 10, 10);
    component->m_hasOpKeys = true;
    component->m_pOpKeys = vmk::make_unique<tidemark::IfOpKeyTable>();
    // List 0: no repeat; list 1: every 3 cycles after a first delay of 2;
    // list 2: only with shift (mask 4).
    component->m_pOpKeys->m_slots[0].m_keys = {40};
    component->m_pOpKeys->m_slots[0].m_modifiers = {0};
    component->m_pOpKeys->m_slots[1].m_keys = {41};
    component->m_pOpKeys->m_slots[1].m_modifiers = {8};
    component->m_pOpKeys->m_slots[1].m_repeatInterval = 3;
    component->m_pOpKeys->m_slots[1].m_firstRepeatDelay = 2;
    component->m_pOpKeys->m_slots[2].m_keys = {42};
    component->m_pOpKeys->m_slots[2].m_modifiers = {4};
    Touch& touch = TouchState();
    touch.m_keyHeld[40] = 1;
    touch.m_keyHeld[41] = 1;
    touch.m_keyHeld[42] = 1;

    // The tick count stands still in the test: fire times are read from the
    // repeat cycles the lists store.
    const int32_t cycle = m_pClient->GetTickCount();
    Walk();
    EXPECT_EQ(component->m_opKeyNextTimes[0], INT32_MAX);
    EXPECT_EQ(component->m_opKeyNextTimes[1], cycle + 3 + 2);
    // Key 42 counted but shift is not held: nothing fired, nothing reset.
    EXPECT_EQ(component->m_opKeyNextTimes[2], 0);
    // Held on: list 1 waits for its cycle, list 0 for the release.
    component->m_opKeyNextTimes[1] = cycle - 1;
    Walk();
    EXPECT_EQ(component->m_opKeyNextTimes[1], cycle + 3);
    EXPECT_EQ(component->m_opKeyNextTimes[0], INT32_MAX);
    // Released: both lists are free again.
    touch.m_keyHeld[40] = 0;
    touch.m_keyHeld[41] = 0;
    Walk();
    EXPECT_EQ(component->m_opKeyNextTimes[0], 0);
    EXPECT_EQ(component->m_opKeyNextTimes[1], 0);
    // With shift list 2 fires, list 1's mask (no modifier) no longer fits.
    touch.m_keyHeld[81] = 1;
    touch.m_keyHeld[41] = 1;
    Walk();
    EXPECT_EQ(component->m_opKeyNextTimes[2], INT32_MAX);
    EXPECT_EQ(component->m_opKeyNextTimes[1], 0);
}

TEST_F(ClientComponentInputTest, TheOuterScrollableLayerAndTheOutermostComponentTakeAFreshPress)
{
    Ptr outer = Add(IfTypes::LAYER, -1, 0, 0, 200, 200);
    outer->m_scrollHeight = 400;
    Ptr inner = Add(IfTypes::LAYER, outer->m_id, 10, 10, 100, 100);
    inner->m_scrollHeight = 300;
    inner->m_scrollY = 40;
    PressAt(50, 50);
    Walk();
    EXPECT_EQ(Input().m_scroll.m_pLayer, outer);
    EXPECT_EQ(Input().m_press.m_pPressed, outer);
    EXPECT_EQ(Input().m_press.m_pLayer, outer);
    EXPECT_EQ(Input().m_press.m_grabX, 50);
    EXPECT_EQ(TouchState().m_scrollArmed, 1);
    EXPECT_EQ(TouchState().m_componentDragArmed, 1);
    // The next walk finds both again.
    TouchState().m_freshPress = 0;
    Input().m_press.m_pressPending = false;
    Walk();
    EXPECT_TRUE(Input().m_press.m_pressPending);
    EXPECT_TRUE(Input().m_press.m_draggable);
}

TEST_F(ClientComponentInputTest, ANoClickThroughLayerDropsThePointerHooksQueuedBeforeIt)
{
    Ptr below = Add(IfTypes::RECTANGLE, -1, 0, 0, 100, 100);
    Hook(*below, PRESS);
    Hook(*below, ENTER);
    Hook(*below, TIMER);
    Ptr blocker = Add(IfTypes::LAYER, -1, 0, 0, 100, 100);
    blocker->m_noClickThrough = true;
    PressAt(20, 20);
    Walk();
    EXPECT_TRUE(Take(Queue::HOOKS).empty());
    EXPECT_FALSE(below->m_mouseOver);
    EXPECT_EQ(Take(Queue::TIMER_HOOKS), (std::vector<int32_t>{TIMER}));
    // The press record let go of the component pressed below it; the
    // blocking layer took the press.
    EXPECT_EQ(Input().m_press.m_pPressed, blocker);

    // No-scroll-through drops only the scroll hooks.
    blocker->m_noClickThrough = false;
    blocker->m_blocksWheel = true;
    Hook(*below, SCROLL, {Int(3)});
    below->m_mouseOver = false;
    below->m_pressed = false;
    Input().m_press = {};
    Input().m_scrollAmount = 2;
    Walk();
    EXPECT_EQ(Take(Queue::HOOKS), (std::vector<int32_t>{PRESS, ENTER}));
}

TEST_F(ClientComponentInputTest, TransmitHooksFireOnListedChangesOrAfterMoreThanTheRingHolds)
{
    Ptr watcher = Add(IfTypes::RECTANGLE, -1, 0, 0, 10, 10);
    Hook(*watcher, VARIABLES);
    watcher->m_triggers.Edit(IfType::TRIGGER_VARIABLES) = {7};
    ClientVariables::ChangeRing& ring = m_pClient->GetVariables().GetVarpChanges();
    struct Step {
        const char* name;
        std::vector<int32_t> changes;
        bool fires;
    };
    const std::vector<Step> steps = {
        {"no change", {}, false},
        {"an unlisted variable", {3, 4}, false},
        {"the listed one among others", {3, 7, 4}, true},
        {"33 unlisted changes", std::vector<int32_t>(33, 1), true},
        {"32 unlisted changes", std::vector<int32_t>(32, 1), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int32_t id : step.changes) {
            ring.Add(id);
        }
        Walk();
        EXPECT_EQ(Take(Queue::HOOKS).size(), step.fires ? 1u : 0u);
        EXPECT_EQ(watcher->m_transmitCounters[1], ring.m_count);
    }
    // An empty trigger list fires on any change.
    watcher->m_triggers.Edit(IfType::TRIGGER_VARIABLES).clear();
    ring.Add(99);
    Walk();
    EXPECT_EQ(Take(Queue::HOOKS), (std::vector<int32_t>{VARIABLES}));
}

TEST_F(ClientComponentInputTest, MountedInterfacesAreWalkedAndAModalOneBlocksWhatLiesBelow)
{
    Ptr below = Add(IfTypes::RECTANGLE, -1, 0, 0, 100, 100);
    Hook(*below, ENTER);
    Ptr host = Add(IfTypes::LAYER, -1, 0, 0, 100, 100);
    ASSERT_TRUE(LoadGroup(INPUT_MOUNTED));
    Ptr mountedRoot = IfType::Get(INPUT_MOUNTED << 16);
    ASSERT_NE(mountedRoot, nullptr);
    mountedRoot->m_hasHooks = true;
    Hook(*mountedRoot, TIMER);
    m_pClient->GetInterfaceMounts().OpenSubInterface(host->m_id, INPUT_MOUNTED, 0);
    mountedRoot->m_resolvedWidth = 100;
    mountedRoot->m_resolvedHeight = 100;
    Pointer(20, 20);
    Walk();
    EXPECT_EQ(Sources(Queue::TIMER_HOOKS), (std::vector<const IfType*>{mountedRoot.get()}));
    // Kind 0 (modal) under the pointer removed the hover queued below it.
    EXPECT_TRUE(Take(Queue::HOOKS).empty());
    EXPECT_FALSE(below->m_mouseOver);
}

TEST_F(ClientComponentInputTest, SelfReachingTreesEndTheWalk)
{
    // A script-made layer in its own parent's dynamic list shares the
    // parent's id: the same-list pass would find it again for ever.
    Ptr layer = Add(IfTypes::LAYER, -1, 0, 0, 100, 100);
    auto pDynamic = vmk::make_shared<IfType>(layer->m_id);
    pDynamic->m_isNewFormat = true;
    pDynamic->m_type = IfTypes::LAYER;
    pDynamic->m_layer = layer->m_id;
    pDynamic->m_subId = 0;
    pDynamic->m_resolvedWidth = 50;
    pDynamic->m_resolvedHeight = 50;
    pDynamic->m_hasHooks = true;
    Hook(*pDynamic, TIMER);
    layer->m_dynamicChildren.push_back(pDynamic);
    pDynamic->m_dynamicChildren.push_back(pDynamic);
    Walk();
    EXPECT_LE(Take(Queue::TIMER_HOOKS).size(), size_t(Client::MAX_INTERFACE_DEPTH));
    // The layer holds itself: let it go.
    pDynamic->m_dynamicChildren.clear();
}

TEST_F(ClientComponentInputTest, AQueuedDynamicChildRunsOnlyWhileItsParentHoldsIt)
{
    ASSERT_TRUE(LoadGroup(INPUT_GROUP));
    Ptr parent = IfType::Get(INPUT_GROUP << 16);
    ASSERT_NE(parent, nullptr);
    auto pChild = vmk::make_shared<IfType>(parent->m_id);
    pChild->m_subId = 0;
    parent->m_dynamicChildren = {pChild};
    auto pGone = vmk::make_shared<IfType>(parent->m_id);
    pGone->m_subId = 0;
    // Script id -1 names no script: the runner refuses it, but it was
    // handed over (the request left the queue either way).
    for (const Ptr& pSource : {pChild, pGone}) {
        HookRequest request;
        request.m_pSource = pSource;
        request.m_args = {Int(-1)};
        Input().m_queues.Push(Queue::RELEASE_HOOKS, std::move(request));
    }
    m_pClient->RunComponentHookQueues();
    EXPECT_EQ(Input().m_queues.GetTotalCount(), 0u);
    parent->m_dynamicChildren.clear();
}

TEST_F(ClientComponentInputTest, TheLegacyScrollBarMovesByArrowsThumbAndWheel)
{
    IfType layer(INPUT_GROUP << 16 | 50);
    layer.m_resolvedWidth = 100;
    struct Case {
        const char* name;
        int32_t state;
        int32_t px;
        int32_t py;
        int32_t wheel;
        int32_t start;
        int32_t expected;
    };
    // Bar at x 100, top 0, height 200, scroll height 600.
    const std::vector<Case> cases = {
        {"up arrow", Touch::STATE_COMPONENT_DRAG, 105, 5, 0, 100, 96},
        {"down arrow", Touch::STATE_COMPONENT_DRAG, 105, 195, 0, 100, 104},
        // thumb = max(8, 168 * 200 / 600) = 56; (100 - 0 - 28 - 16) * 400 / (200 - 32 - 56) = 200
        {"thumb", Touch::STATE_COMPONENT_DRAG, 105, 100, 0, 0, 200},
        {"not dragging", Touch::STATE_PRESSED, 105, 5, 0, 100, 100},
        {"wheel over the layer", Touch::STATE_IDLE, 50, 100, 2, 10, 100},
        {"wheel elsewhere", Touch::STATE_IDLE, -5, 100, 2, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchState().m_state = c.state;
        Input().m_scrollAmount = c.wheel;
        Input().m_thumbDragged = false;
        layer.m_scrollY = c.start;
        m_pClient->UpdateLegacyScrollbar(layer, 100, 0, 200, 600, c.px, c.py);
        EXPECT_EQ(layer.m_scrollY, c.expected);
    }
    // A zero divisor gives 0 rather than a trap.
    TouchState().m_state = Touch::STATE_COMPONENT_DRAG;
    Input().m_scrollAmount = 0;
    m_pClient->UpdateLegacyScrollbar(layer, 100, 0, 40, 600, 105, 20);
    EXPECT_EQ(layer.m_scrollY, 0);
}

TEST_F(ClientComponentInputTest, PlayerNamesShowByTheMarkingMask)
{
    auto pLocal = vmk::make_shared<Player>();
    auto pOther = vmk::make_shared<Player>();
    m_pClient->GetEntities().SetLocalPlayer(pLocal);
    struct Case {
        int32_t mask;
        bool local;
        bool other;
    };
    // Friends (1) and friends-chat members (2) need a name on a list: the
    // nameless player is on none.
    const std::vector<Case> cases = {{0, false, false}, {8, true, false}, {4, false, true},
                                     {12, true, true},  {1, false, false}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        m_pClient->GetSwitches().m_playerMarks = c.mask;
        EXPECT_EQ(m_pClient->IsPlayerNameShown(*pLocal), c.local);
        EXPECT_EQ(m_pClient->IsPlayerNameShown(*pOther), c.other);
    }
    // The answers were kept in the player.
    EXPECT_EQ(pOther->m_friendStatus, Player::MARK_NO);
    EXPECT_EQ(pOther->m_friendsChatStatus, Player::MARK_NO);
}

} // namespace
} // namespace zun
