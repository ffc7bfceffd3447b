#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"
#include "platform/foundation/userdefaults/UserDefaults.h"

#include "libs/hal/input/InputHAL.h"
#include "libs/tidemark/apphost/AppHost.h"
#include "tests/support/KeyboardHostWindow.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>

namespace {

using namespace zun;
using namespace zun::tidemark;

// A host whose input object has a window to host the keyboard's field,
// published as the process-wide host while it lives. A request to put the
// keyboard away waits for the main thread's next update, as the
// application's main-thread queue has it.
class KeyboardApp final : public AppHost {
public:
    KeyboardApp()
    {
        m_input.SetParentView(m_screen.m_host);
        SetAppHost(this);
    }
    ~KeyboardApp()
    {
        SetAppHost(nullptr);
        m_input.StopTextInput();
        m_input.ReleaseAll();
    }

    Window* GetHostWindow() override { return nullptr; }
    void SetHostFrameRateCaps(uint32_t, uint32_t) override {}
    void StopTextInputOnMainThread() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_queuedStops;
    }

    uint32_t GetQueuedMainThreadTaskCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queuedStops;
    }
    // The main thread's update: runs what was queued for it.
    void MainUpdate(float)
    {
        uint32_t stops = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stops = std::exchange(m_queuedStops, 0u);
        }
        for (; stops > 0; --stops) {
            m_input.StopTextInput();
        }
    }

    testing_support::KeyboardHostWindow m_screen;
    InputHAL m_input;

private:
    mutable std::mutex m_mutex;
    uint32_t m_queuedStops = 0;
};

class FakeWrapper final : public AuthLibWrapper {
public:
    explicit FakeWrapper(int& requests) : m_requests(requests) {}
    void RequestReview() override { ++m_requests; }

    int& m_requests;
};

// Runs the call on another thread, as the logic thread would.
template <class Call>
void OnLogicThread(Call call)
{
    std::thread(call).join();
}

TEST(CloseKeyboardInput, EndsTheEntryAndPutsTheKeyboardAwayOnTheMainThread)
{
    KeyboardApp app;
    app.MainUpdate(0.0f); // this thread is the main thread
    app.m_input.StartTextInput(1, "", 0, false);
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    services.m_textEntry = vmk::make_shared<TextEntryTarget>();
    services.m_textEntry->m_id = 7;
    const vmk::shared_ptr<TextEntryTarget> editor = services.m_textEntry;

    OnLogicThread([&] { CloseKeyboardInput(services); });

    EXPECT_EQ(editor->m_id, -1);
    EXPECT_FALSE(services.m_textEntry);
    EXPECT_EQ(editor.use_count(), 1) << "the services let go of their reference";
    EXPECT_TRUE(app.m_input.IsTextInputActive()) << "the keyboard waits for the main thread";
    EXPECT_EQ(app.GetQueuedMainThreadTaskCount(), 1u);
    app.MainUpdate(0.0f);
    EXPECT_FALSE(app.m_input.IsTextInputActive());
}

TEST(CloseKeyboardInput, WithoutAnActiveEntryPostsNothing)
{
    KeyboardApp app;
    app.MainUpdate(0.0f);
    app.m_input.StartTextInput(1, "", 0, false);
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);

    OnLogicThread([&] { CloseKeyboardInput(services); });

    EXPECT_EQ(app.GetQueuedMainThreadTaskCount(), 0u);
    app.MainUpdate(0.0f);
    EXPECT_TRUE(app.m_input.IsTextInputActive());
}

TEST(CloseKeyboardInput, WithoutAnApplicationStillEndsTheEntry)
{
    ASSERT_EQ(GetAppHost(), nullptr);
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    services.m_textEntry = vmk::make_shared<TextEntryTarget>();
    const vmk::shared_ptr<TextEntryTarget> editor = services.m_textEntry;

    CloseKeyboardInput(services);

    EXPECT_EQ(editor->m_id, -1);
    EXPECT_FALSE(services.m_textEntry);
}

TEST(RequestStoreReview, GoesThroughTheWrapperWhenThereIsOne)
{
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    RequestStoreReview(services); // no wrapper: nothing to call

    int requests = 0;
    services.m_pAuthLibWrapper = vmk::make_unique<FakeWrapper>(requests);
    RequestStoreReview(services);
    RequestStoreReview(services);
    EXPECT_EQ(requests, 2);
}

TEST(PlatformServices, PauseSetsTheFlagAndNewEntriesAcceptEveryEvent)
{
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    EXPECT_FALSE(services.m_paused);
    services.OnPause();
    EXPECT_TRUE(services.m_paused);

    TextEntryTarget target;
    EXPECT_EQ(target.m_pHandler, &NullInputHandler::Get());
    EXPECT_TRUE(target.m_pHandler->KeyTyped(u'a', 0));
}

} // namespace
