#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/Pasteboard.h"
#include "platform/uikit/app/SyntheticEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace zun::platform;

// The window system runs (a window starts it) and the mirror has caught up
// with the system clipboard.
class PasteboardTest : public ::testing::Test {
protected:
    PasteboardTest() : m_window(Rect{{}, {16.0, 16.0}})
    {
        EXPECT_TRUE(m_window.IsValid());
        Turn();
    }
    static void Turn() { Application::Shared().RunOnce(0); }

    NativeWindow m_window;
    Pasteboard& m_pasteboard = Pasteboard::General();
};

TEST_F(PasteboardTest, TheLogicThreadRoundTripsWithoutWaitingForTheMainThread)
{
    std::string seen;
    // The main thread only joins: a pasteboard that waited for it would
    // never return.
    std::thread logic([&] {
        m_pasteboard.SetString("from the logic thread \xC3\xA9");
        vmk::string text;
        if (m_pasteboard.GetString(text)) {
            seen = text;
        }
    });
    logic.join();
    EXPECT_EQ(seen, "from the logic thread \xC3\xA9");

    Turn();
    EXPECT_EQ(synthetic::SystemClipboardText(), "from the logic thread \xC3\xA9") << "handed to the system";

    synthetic::SystemClipboardCopy("from another program");
    Turn();
    std::thread reader([&] {
        vmk::string text;
        seen = m_pasteboard.GetString(text) ? std::string(text) : "(none)";
    });
    reader.join();
    EXPECT_EQ(seen, "from another program");
}

TEST_F(PasteboardTest, AnEmptySystemClipboardHasNoTextAndLeavesTheOutputAlone)
{
    synthetic::SystemClipboardCopy("");
    Turn();
    vmk::string text = "unchanged";
    EXPECT_FALSE(m_pasteboard.GetString(text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(PasteboardTest, AWriterAlwaysReadsItsLatestWriteWhileTheMainThreadSyncs)
{
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread logic([&] {
        for (int i = 0; i < 5000; ++i) {
            const std::string written = "w" + std::to_string(i);
            m_pasteboard.SetString(written);
            vmk::string text;
            if (!m_pasteboard.GetString(text) || std::string_view(text) != written) {
                ++mismatches;
            }
        }
        done = true;
    });
    while (!done) {
        // As if the system reported a change every turn: the read-backs
        // race the writer.
        m_pasteboard.NoteSystemChanged();
        Turn();
    }
    logic.join();
    EXPECT_EQ(mismatches.load(), 0) << "a read-back of the system replaced a newer write";
    Turn();
    Turn();
    vmk::string text;
    ASSERT_TRUE(m_pasteboard.GetString(text));
    EXPECT_EQ(text, "w4999");
    EXPECT_EQ(synthetic::SystemClipboardText(), "w4999");
}

} // namespace
