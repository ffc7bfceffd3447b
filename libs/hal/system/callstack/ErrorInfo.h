#pragma once
// The error record that parsers and decoders fill: a flag, the accumulated
// message and where the error was raised.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/vmk/Containers.h"

namespace zun {

class ErrorInfo {
public:
    explicit ErrorInfo(bool captureDetails = true) : m_captureDetails(captureDetails) {}

    // With capture on, appends the text and records the caller's stack.
    // Always raises the error flag.
    void SetError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool HasError() const { return m_error != 0; }
    const vmk::string& GetMessage() const { return m_message; }
    const Callstack& GetCallstack() const { return m_callstack; }
    void Clear();

private:
    bool m_captureDetails;
    int32_t m_error = 0;
    vmk::string m_message;
    Callstack m_callstack;
};

} // namespace zun
