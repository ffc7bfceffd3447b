#include "libs/hal/system/Clipboard.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/SyntheticEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace zun;

TEST(ClipboardTest, TheLogicThreadsTextReachesTheSystemAndTheSystemsTextComesBack)
{
    // The window system runs while a window exists.
    platform::NativeWindow window(platform::Rect{{}, {16.0, 16.0}});
    ASSERT_TRUE(window.IsValid());
    platform::Application& application = platform::Application::Shared();

    std::string seen;
    std::thread logic([&] {
        EXPECT_TRUE(Clipboard().SetText("copied \xE2\x82\xAC"));
        vmk::string text;
        if (Clipboard().GetText(text)) {
            seen = text;
        }
    });
    logic.join();
    EXPECT_EQ(seen, "copied \xE2\x82\xAC") << "the round trip needs no frame";

    application.RunOnce(0);
    EXPECT_EQ(platform::synthetic::SystemClipboardText(), "copied \xE2\x82\xAC");

    platform::synthetic::SystemClipboardCopy("pasted from elsewhere");
    application.RunOnce(0);
    std::thread reader([&] {
        vmk::string text;
        seen = Clipboard().GetText(text) ? std::string(text) : "(none)";
    });
    reader.join();
    EXPECT_EQ(seen, "pasted from elsewhere");
}

} // namespace
