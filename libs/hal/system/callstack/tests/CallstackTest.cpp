#include "libs/hal/system/callstack/CallstackSymbols.h"
#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/hal/thread/ThisThread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace zun::testing_callstack {

__attribute__((noinline)) int InnermostCapture(Callstack& stack, int skip)
{
    const int count = stack.Capture(skip);
    asm volatile("" ::: "memory");
    return count;
}

__attribute__((noinline)) int OuterCapture(Callstack& stack, int skip)
{
    const int count = InnermostCapture(stack, skip);
    asm volatile("" ::: "memory");
    return count;
}

} // namespace zun::testing_callstack

namespace {

using namespace zun;

std::string Lines(const CallstackText& text, int line)
{
    std::string all(text.view());
    size_t start = 0;
    for (int i = 0; i < line; ++i) {
        start = all.find('\n', start) + 1;
    }
    return all.substr(start, all.find('\n', start) - start);
}

TEST(Callstack, CaptureStartsAtTheCaller)
{
    Callstack stack;
    const int count = testing_callstack::OuterCapture(stack, 0);
    ASSERT_GE(count, 3);
    EXPECT_EQ(stack.m_count, count);
    EXPECT_EQ(stack.m_frames[count], 0u);

    CallstackSymbols symbols(stack);
    ASSERT_GE(symbols.GetFrames().size(), 2u);
    EXPECT_NE(std::string(symbols.GetFrames()[0].m_functionName.view()).find("InnermostCapture"), std::string::npos)
        << symbols.GetFrames()[0].m_functionName.c_str();
    EXPECT_NE(std::string(symbols.GetFrames()[1].m_functionName.view()).find("OuterCapture"), std::string::npos);

    Callstack skipped;
    testing_callstack::OuterCapture(skipped, 1);
    EXPECT_EQ(skipped.m_frames[0], stack.m_frames[1]);
}

TEST(Callstack, SkipBeyondTheStackLeavesItEmpty)
{
    Callstack stack;
    stack.m_frames[0] = 99;
    EXPECT_EQ(stack.Capture(1000), 0);
    for (uint64_t frame : stack.m_frames) {
        EXPECT_EQ(frame, 0u);
    }
}

TEST(Callstack, CaptureIntoZeroesTheRest)
{
    uint64_t frames[200];
    std::fill(std::begin(frames), std::end(frames), 5u);
    const int count = Callstack::CaptureInto(0, 200, frames);
    ASSERT_GT(count, 0);
    ASSERT_LT(count, 200);
    EXPECT_NE(frames[count - 1], 0u);
    EXPECT_EQ(frames[count], 0u);
    EXPECT_EQ(frames[199], 0u);
}

TEST(CallstackSymbols, CutsAtTheProgramEntry)
{
    Callstack stack;
    testing_callstack::OuterCapture(stack, 0);
    CallstackSymbols symbols(stack);
    for (const SymbolisedFrame& frame : symbols.GetFrames()) {
        EXPECT_NE(frame.m_functionName, "main");
    }
    EXPECT_LT(symbols.GetFrames().size(), static_cast<size_t>(stack.m_count));
}

TEST(CallstackSymbols, HeaderFrameLinesAndFooter)
{
    std::string text;
    std::thread([&] {
        this_thread::SetName("Logic thread");
        Callstack none;
        CallstackSymbols symbols(none);
        SymbolisedFrame withModule;
        withModule.m_address = 0x1A2B0;
        withModule.m_modulePath = "/opt/quorl/libcore.so";
        withModule.m_functionName = "zun::Client::Tick()";
        withModule.m_functionStart = 0x1A280;
        SymbolisedFrame moduleOnly;
        moduleOnly.m_address = 0x40;
        moduleOnly.m_modulePath = "mod";
        SymbolisedFrame bare;
        bare.m_address = 0xDEADBEEF12;
        symbols.GetFrames() = {withModule, moduleOnly, bare};
        text = std::string(symbols.ToString().view());
        const uint64_t id = this_thread::GetId();
        const std::string prefix = ",-- callstack (Thread: " + std::to_string(id) + " Logic thread) (Main function: ";
        EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    }).join();

    CallstackText copy(text);
    const std::string header = Lines(copy, 0);
    EXPECT_EQ(header.size(), 79u);
    EXPECT_NE(header.find(") --"), std::string::npos);
    EXPECT_EQ(header.back(), '-');
    EXPECT_EQ(Lines(copy, 1), "| 0001A2B0, /opt/quorl/libcore.so: zun::Client::Tick() + 48");
    EXPECT_EQ(Lines(copy, 2), "| 00000040, mod");
    EXPECT_EQ(Lines(copy, 3), "| DEADBEEF12");
    const std::string footer = Lines(copy, 4);
    EXPECT_EQ(footer, "`" + std::string(78, '-'));
    EXPECT_NE(text.back(), '\n');
}

TEST(CallstackSymbols, LongTitleGetsNoDashes)
{
    Callstack none;
    CallstackSymbols symbols(none);
    const std::string title(60, 't');
    const std::string header = Lines(symbols.ToString(title.c_str()), 0);
    EXPECT_GT(header.size(), 79u);
    EXPECT_EQ(header.substr(header.size() - (title.size() + 5)), ": " + title + " --");
}

TEST(ShortenSymbolName, DropsTheFunctionsOwnNamespaceFromItsTypes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zun::tidemark::Client::Tick(zun::tidemark::Packet&)", "zun::tidemark::Client::Tick(Packet&)"},
        {"plain_function(int)", "plain_function(int)"},
        {"void zun::Foo::Bar(zun::Baz const&, zun::Qux*)", "void zun::Foo::Bar(Baz const&, Qux*)"},
        // Without an upper-case name the walk runs on into the parameters.
        {"zun::lower::f(zun::lower::g)", "zun::lower::f(zun::lower::g)"},
        {"vmk::Array<vmk::Thing>::Resize(int)", "vmk::Array<Thing>::Resize(int)"},
        // The text after the first blank is taken as the function's own name.
        {"vmk::Array<vmk::Thing>::Resize(unsigned long)", "vmk::Array<vmk::Thing>::Resize(unsigned long)"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(ShortenSymbolName(name), expected) << name;
    }
}

TEST(ErrorInfo, CollectsMessagesAndWhereTheyWereRaised)
{
    ErrorInfo info;
    EXPECT_FALSE(info.HasError());
    info.SetError("bad opcode %d; ", 7);
    info.SetError("stopped");
    EXPECT_TRUE(info.HasError());
    EXPECT_EQ(std::string_view(info.GetMessage()), "bad opcode 7; stopped");
    EXPECT_GT(info.GetCallstack().m_count, 0);

    ErrorInfo quiet(false);
    quiet.SetError("ignored");
    EXPECT_TRUE(quiet.HasError());
    EXPECT_TRUE(quiet.GetMessage().empty());
    EXPECT_EQ(quiet.GetCallstack().m_count, 0);
}

} // namespace
