#include "libs/vmk/Assert.h"
#include "libs/vmk/FatalError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(DefaultAssertHandler, PrintsMessageThenLocationAndExpression)
{
    CaptureStderr();
    zun::AssertFailed("x > 3", "libs/foo/Bar.cpp", 42, "value %d too small", 2);
    EXPECT_EQ(GetCapturedStderr(), "value 2 too small\nlibs/foo/Bar.cpp(42): x > 3\n");
}

TEST(DefaultAssertHandler, ExpressionWithoutMessage)
{
    CaptureStderr();
    zun::AssertFailedNoMessage("pFirstFrame", "libs/a.cpp", 7);
    EXPECT_EQ(GetCapturedStderr(), "libs/a.cpp(7): pFirstFrame\n");
}

TEST(DefaultAssertHandler, FailureWithoutMessagePrintsOnlyTheLocation)
{
    CaptureStderr();
    zun::ReportFailureNoMessage("libs/hal/thread/pthread/Thread_Pthread", 63);
    EXPECT_EQ(GetCapturedStderr(), "libs/hal/thread/pthread/Thread_Pthread(63)\n");
}

TEST(DefaultAssertHandler, ArrayDataCheckReportsItsFixedLine)
{
    CaptureStderr();
    zun::AssertFailedArrayData("m_pData", "libs/vmk/Array.h");
    EXPECT_EQ(GetCapturedStderr(), "libs/vmk/Array.h(586): m_pData\n");
}

class RecordingHandler final : public zun::AssertHandler {
public:
    int Handle(const char* expression, const char* file, int line, const char* format, va_list args) override
    {
        char text[128] = {};
        if (format != nullptr) {
            vsnprintf(text, sizeof(text), format, args);
        }
        m_last = std::string(expression ? expression : "<none>") + "|" + file + "|" + std::to_string(line) + "|" + text;
        ++m_calls;
        return 0;
    }
    int HandleUnchecked(const char* expression, const char* file, int line, const char* format, va_list args) override
    {
        return Handle(expression, file, line, format, args);
    }
    std::string m_last;
    int m_calls = 0;
};

TEST(AssertHandlerStack, PushedHandlerReceivesReportsUntilPopped)
{
    RecordingHandler outer;
    RecordingHandler inner;
    zun::AssertHandlerScope outerScope;
    zun::AssertHandlerScope innerScope;
    zun::AssertHandler* pDefault = zun::GetTopAssertHandler();

    zun::PushAssertHandler(outerScope, &outer);
    zun::PushAssertHandler(innerScope, &inner);
    zun::AssertFailed("a", "f.cpp", 1, "n=%d", 5);
    EXPECT_EQ(inner.m_last, "a|f.cpp|1|n=5");
    EXPECT_EQ(outer.m_calls, 0);

    zun::PopAssertHandler(innerScope);
    zun::ReportFailure("g.cpp", 2, "%s", "boom");
    EXPECT_EQ(outer.m_last, "<none>|g.cpp|2|boom");
    EXPECT_EQ(inner.m_calls, 1);

    zun::PopAssertHandler(outerScope);
    EXPECT_EQ(zun::GetTopAssertHandler(), pDefault);
}

TEST(AssertMacrosDeathTest, FailedCheckReportsAndTraps)
{
    const int value = 3;
    EXPECT_DEATH(ZUN_ASSERT_MSG(value == 4, "value was %d", value), "value was 3\n.*AssertTest.cpp\\([0-9]+\\): value == 4");
    EXPECT_DEATH(ZUN_FAIL("gave up"), "gave up\n.*AssertTest.cpp\\([0-9]+\\)\n");
}

TEST(FatalErrorDeathTest, CallbackReceivesTheMessageThenAborts)
{
    EXPECT_DEATH(
        {
            zun::SetFatalErrorCallback([](const char* message) { fprintf(stderr, "callback<%s>\n", message); });
            ZUN_FATAL_ERROR("disk %s is %d%% full", "cache", 100);
        },
        "callback<disk cache is 100% full>");
}

TEST(FatalErrorDeathTest, AbortsWithoutCallbackAndStillSaysWhy)
{
    EXPECT_EXIT(ZUN_FATAL_ERROR("plain %d", 7), testing::KilledBySignal(SIGABRT), "Fatal error: plain 7\n");
}

TEST(FatalErrorDeathTest, LongMessagesAreNotCut)
{
    EXPECT_DEATH(
        {
            zun::SetFatalErrorCallback([](const char* message) { fprintf(stderr, "len=%zu\n", strlen(message)); });
            ZUN_FATAL_ERROR("%s", std::string(5000, 'x').c_str());
        },
        "len=5000");
}

TEST(FatalErrorDeathTest, InstallIfUnsetNeverReplacesACallback)
{
    EXPECT_DEATH(
        {
            zun::SetFatalErrorCallback({});
            const bool first = zun::SetFatalErrorCallbackIfUnset(
                [](const char*) { fprintf(stderr, "first callback\n"); });
            const bool second = zun::SetFatalErrorCallbackIfUnset(
                [](const char*) { fprintf(stderr, "second callback\n"); });
            fprintf(stderr, "installed %d %d\n", first, second);
            ZUN_FATAL_ERROR("stop");
        },
        "installed 1 0\n(.|\n)*first callback");
}

} // namespace
