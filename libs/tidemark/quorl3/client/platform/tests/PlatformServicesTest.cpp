#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"
#include "platform/foundation/userdefaults/UserDefaults.h"

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/hal/input/InputHAL.h"
#include "tests/support/KeyboardHostWindow.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zun;
using namespace zun::tidemark;

// An application whose input object has a window to host the keyboard's
// field, published as the process-wide application while it lives.
class KeyboardApp final : public BaseApp {
public:
    KeyboardApp()
    {
        m_input.SetParentView(m_screen.m_host);
        SetApplication(this);
    }
    ~KeyboardApp() override
    {
        SetApplication(nullptr);
        m_input.StopTextInput();
        m_input.ReleaseAll();
    }

    void Update() override {}
    InputHAL* GetInput() override { return &m_input; }

    testing_support::KeyboardHostWindow m_screen;
    InputHAL m_input;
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
    ASSERT_EQ(GetApplication(), nullptr);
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
