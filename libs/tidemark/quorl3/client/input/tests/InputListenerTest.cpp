#include "libs/tidemark/quorl3/client/input/InputListener.h"
#include "libs/tidemark/quorl3/client/input/NullInputHandler.h"
#include "libs/tidemark/quorl3/client/input/tests/RecordingHandler.h"
#include "libs/vmk/FatalError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::testing_input::RecordingHandler;
using Lines = std::vector<std::string>;

TEST(InputListener, EveryOperationIsQueuedAndDeliveredAsItsType)
{
    InputListener listener;
    RecordingHandler handler;
    listener.SetHandler(&handler, 0);
    const struct {
        std::function<bool(InputListener&)> m_post;
        const char* m_delivered;
    } cases[] = {
        {[](InputListener& l) { return l.PointerMoved(10, 20, 1); }, "PointerMoved 10 20"},
        {[](InputListener& l) { return l.PositionEvent(-3, 4, 2); }, "PositionEvent -3 4"},
        {[](InputListener& l) { return l.ValueEventA(77, 3); }, "ValueEventA 77"},
        {[](InputListener& l) { return l.PointerPressed(2, 0, 5, 6, 4); }, "PointerPressed 2 0 5 6"},
        {[](InputListener& l) { return l.PointerReleased(0, 4, 7, 8, 5); }, "PointerReleased 0 4 7 8"},
        {[](InputListener& l) { return l.PointerDragged(3, 9, 10, 6); }, "PointerDragged 3 9 10"},
        {[](InputListener& l) { return l.KeyPressed(48, 7); }, "KeyDown 48"},
        {[](InputListener& l) { return l.KeyDown(49, 8); }, "KeyDown 49"},
        {[](InputListener& l) { return l.KeyReleased(48, 9); }, "KeyReleased 48"},
        {[](InputListener& l) { return l.KeyTyped(0x20AC, 10); }, "KeyTyped 8364"},
        {[](InputListener& l) { return l.ValueEventB(-5, 11); }, "ValueEventB -5"},
    };
    Lines expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(c.m_post(listener)) << c.m_delivered;
        expected.push_back(c.m_delivered);
    }
    listener.Reset(); // nothing to forget, nothing queued
    EXPECT_TRUE(handler.Take().empty()) << "nothing arrives before the dispatch";
    EXPECT_TRUE(listener.DispatchEvents());
    EXPECT_EQ(handler.Take(), expected);
    EXPECT_FALSE(listener.DispatchEvents()) << "empty queues";
}

TEST(InputListener, TheSecondHandlerGetsWhatTheFirstLeaves)
{
    InputListener listener;
    RecordingHandler first(false);
    RecordingHandler second;
    listener.SetHandler(&second, 1);
    listener.SetHandler(&first, 7); // not a slot
    listener.KeyPressed(1, 0);
    listener.DispatchEvents();
    EXPECT_EQ(second.Take(), (Lines{"KeyDown 1"})) << "without a first handler the second gets everything";

    listener.SetHandler(&first, 0);
    listener.KeyPressed(2, 0);
    listener.DispatchEvents();
    EXPECT_EQ(first.Take(), (Lines{"KeyDown 2"}));
    EXPECT_EQ(second.Take(), (Lines{"KeyDown 2"}));

    first.SetResult(true);
    listener.KeyPressed(3, 0);
    listener.DispatchEvents();
    EXPECT_EQ(first.Take(), (Lines{"KeyDown 3"}));
    EXPECT_TRUE(second.Take().empty());

    listener.SetHandler(nullptr, 0);
    listener.SetHandler(nullptr, 1);
    listener.KeyPressed(4, 0);
    EXPECT_TRUE(listener.DispatchEvents()) << "with no handler the events are consumed";
    EXPECT_FALSE(listener.DispatchEvents());
}

// Posts from a handler go to the other queue and arrive at the next dispatch.
class ReplyingHandler final : public RecordingHandler {
public:
    explicit ReplyingHandler(InputListener& listener) : m_listener(listener) {}

private:
    bool Add(const std::string& line, int64_t time) override
    {
        if (line == "KeyDown 5") {
            m_listener.KeyReleased(5, time);
        }
        return RecordingHandler::Add(line, time);
    }
    InputListener& m_listener;
};

TEST(InputListener, EventsPostedDuringDispatchWaitForTheNextOne)
{
    InputListener listener;
    ReplyingHandler handler(listener);
    listener.SetHandler(&handler, 0);
    listener.KeyPressed(5, 0);
    listener.DispatchEvents();
    EXPECT_EQ(handler.Take(), (Lines{"KeyDown 5"}));
    EXPECT_TRUE(listener.DispatchEvents());
    EXPECT_EQ(handler.Take(), (Lines{"KeyReleased 5"}));
}

TEST(InputListener, AFullQueueKeepsItsNewestEventInTheLastSlot)
{
    InputListener listener;
    RecordingHandler handler;
    listener.SetHandler(&handler, 0);
    for (int i = 0; i < 150; ++i) {
        listener.PointerMoved(i, i, i);
    }
    listener.DispatchEvents();
    const std::vector<int64_t> times = handler.TakeTimes();
    ASSERT_EQ(times.size(), 100u);
    EXPECT_EQ(times[98], 98);
    EXPECT_EQ(times[99], 149) << "the 100th is the last one posted";
}

// Which events of a posted sequence arrive: every release, in order, among
// at most 100 events while a move or other event can make room.
struct Post {
    int32_t m_type;
    int32_t m_a1;
    int32_t m_a2;
};

std::vector<int64_t> PostAndDeliver(const std::vector<Post>& posts)
{
    InputListener listener;
    RecordingHandler handler;
    listener.SetHandler(&handler, 0);
    int64_t time = 0;
    for (const Post& post : posts) {
        switch (post.m_type) {
        case InputEvent::POINTER_DRAGGED:
            listener.PointerDragged(post.m_a1, 0, 0, time);
            break;
        case InputEvent::POINTER_PRESSED:
            listener.PointerPressed(post.m_a1, post.m_a2, 0, 0, time);
            break;
        case InputEvent::POINTER_RELEASED:
            listener.PointerReleased(post.m_a1, post.m_a2, 0, 0, time);
            break;
        case InputEvent::KEY_PRESSED:
            listener.KeyPressed(post.m_a1, time);
            break;
        case InputEvent::KEY_RELEASED:
            listener.KeyReleased(post.m_a1, time);
            break;
        default:
            ADD_FAILURE() << post.m_type;
        }
        ++time;
    }
    listener.DispatchEvents();
    return handler.TakeTimes();
}

std::vector<int64_t> IndicesWhere(const std::vector<Post>& posts, bool (*keep)(const Post&))
{
    std::vector<int64_t> result;
    for (size_t i = 0; i < posts.size(); ++i) {
        if (keep(posts[i])) {
            result.push_back(static_cast<int64_t>(i));
        }
    }
    return result;
}

bool IsRelease(const Post& post)
{
    return post.m_type == InputEvent::POINTER_RELEASED || post.m_type == InputEvent::KEY_RELEASED;
}

std::vector<int64_t> ReleasesIn(const std::vector<Post>& posts, const std::vector<int64_t>& delivered)
{
    std::vector<int64_t> result;
    for (const int64_t index : delivered) {
        if (IsRelease(posts[static_cast<size_t>(index)])) {
            result.push_back(index);
        }
    }
    return result;
}

TEST(InputListener, AFullQueueNeverLosesARelease)
{
    // 150 posts: touches pressed, dragged and released in turn.
    std::vector<Post> touches;
    for (int32_t i = 0; i < 50; ++i) {
        touches.push_back({InputEvent::POINTER_PRESSED, i % 10, 0});
        touches.push_back({InputEvent::POINTER_DRAGGED, i % 10, 0});
        touches.push_back({InputEvent::POINTER_RELEASED, i % 10, 0});
    }
    // 150 posts: keys pressed and released, no moves to give way.
    std::vector<Post> keys;
    for (int32_t i = 0; i < 75; ++i) {
        keys.push_back({InputEvent::KEY_PRESSED, 1 + i % 20, 0});
        keys.push_back({InputEvent::KEY_RELEASED, 1 + i % 20, 0});
    }
    // 99 drags, then mouse buttons and touches released after a full queue.
    std::vector<Post> late;
    for (int32_t i = 0; i < 99; ++i) {
        late.push_back({InputEvent::POINTER_DRAGGED, 1, 0});
    }
    late.push_back({InputEvent::POINTER_PRESSED, 0, 2});
    for (int32_t i = 0; i < 50; ++i) {
        late.push_back({InputEvent::POINTER_RELEASED, i, 0});
    }
    late.push_back({InputEvent::POINTER_RELEASED, 0, 2});

    for (const auto* posts : {&touches, &keys, &late}) {
        const std::vector<int64_t> delivered = PostAndDeliver(*posts);
        EXPECT_EQ(delivered.size(), 100u);
        EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end())) << "order is kept";
        EXPECT_EQ(ReleasesIn(*posts, delivered), IndicesWhere(*posts, &IsRelease));
    }
}

TEST(InputListener, ReleasesBeyondAQueueOfReleasesGoToTheReserve)
{
    std::vector<Post> posts;
    for (int32_t key = 1; key < 108; ++key) {
        posts.push_back({InputEvent::KEY_RELEASED, key, 0});
    }
    for (int32_t id = 0; id < 256; ++id) {
        posts.push_back({InputEvent::POINTER_RELEASED, id, 0});
    }
    for (const int32_t mask : {1, 2, 4}) {
        posts.push_back({InputEvent::POINTER_RELEASED, 0, mask});
    }
    const size_t distinct = posts.size();
    // Repeats that change nothing, and a press that would come after them.
    posts.push_back({InputEvent::KEY_RELEASED, 5, 0});
    posts.push_back({InputEvent::POINTER_RELEASED, 7, 0});
    posts.push_back({InputEvent::KEY_PRESSED, 5, 0});

    const std::vector<int64_t> delivered = PostAndDeliver(posts);
    ASSERT_EQ(delivered.size(), distinct);
    for (size_t i = 0; i < distinct; ++i) {
        EXPECT_EQ(delivered[i], static_cast<int64_t>(i));
    }
}

TEST(InputListener, KeysPostedAndDispatchedOnTwoThreadsEndReleased)
{
    InputListener listener;
    // The handler's view of each key: true while held.
    class KeyState final : public RecordingHandler {
    public:
        bool Add(const std::string& line, int64_t time) override
        {
            const auto space = line.find(' ');
            const int key = std::stoi(line.substr(space + 1));
            m_held[key] = line.rfind("KeyDown", 0) == 0;
            m_lastTime = time;
            return true;
        }
        std::map<int, bool> m_held;
        int64_t m_lastTime = -1;
    } state;
    listener.SetHandler(&state, 0);

    constexpr int64_t POSTS = 20000;
    std::atomic<bool> done{false};
    std::thread platform([&] {
        for (int64_t i = 0; i < POSTS; i += 2) {
            const int32_t key = 1 + static_cast<int32_t>((i / 2) % 40);
            listener.KeyPressed(key, i);
            listener.KeyReleased(key, i + 1);
        }
        done = true;
    });
    while (!done.load()) {
        listener.DispatchEvents();
    }
    platform.join();
    listener.DispatchEvents();
    ASSERT_EQ(state.m_held.size(), 40u);
    for (const auto& [key, held] : state.m_held) {
        EXPECT_FALSE(held) << "key " << key << " left held";
    }
}

TEST(InputListener, DeliveringAnUnknownTypeIsFatal)
{
    InputEvent event;
    event.m_type = 10;
    EXPECT_DEATH(
        {
            zun::SetFatalErrorCallback([](const char* message) { fprintf(stderr, "fatal<%s>\n", message); });
            InputListener::DeliverEvent(event, &NullInputHandler::Get());
        },
        "fatal<IllegalStateException: m_type 10>");
}

TEST(NullInputHandler, AcceptsEverything)
{
    InputHandler* handler = nullptr;
    SetNullInputHandler(handler);
    ASSERT_EQ(handler, &NullInputHandler::Get());
    for (int32_t type = 0; type < InputEvent::NUM_TYPES; ++type) {
        InputEvent event;
        event.m_type = type;
        EXPECT_TRUE(InputListener::DeliverEvent(event, handler)) << type;
    }
    handler->Reset();
}

} // namespace
