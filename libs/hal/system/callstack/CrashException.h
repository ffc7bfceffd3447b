#pragma once
// What the crash handler knows about a fatal signal: its message and the
// faulting thread's call stack. It is built inside the signal handler, so it
// keeps everything in fixed storage, and composing its text allocates
// nothing and takes no lock: a crash inside the allocator still gets its
// report.

#include "libs/hal/system/callstack/Callstack.h"

#include <cstddef>
#include <exception>

namespace zun {

class CrashException : public std::exception {
public:
    static constexpr size_t MESSAGE_CAPACITY = 256;
    static constexpr size_t TEXT_CAPACITY = 65536;

    // The message is cut to MESSAGE_CAPACITY - 1 characters.
    CrashException(const char* message, const Callstack& callstack);
    ~CrashException() override = default;

    // The message alone when the stack has no frames; otherwise, composed on
    // the first call and kept, the message, a line feed and the call-stack
    // block (the same text CallstackSymbols::ToString gives). A block that
    // would not fit ends after the last frame that does.
    const char* what() const noexcept override;

    const char* GetMessage() const { return m_message; }
    const Callstack& GetCallstack() const { return m_callstack; }

private:
    char m_message[MESSAGE_CAPACITY];
    mutable char m_text[TEXT_CAPACITY];
    mutable bool m_textComposed = false;
    Callstack m_callstack;
};

} // namespace zun
