#pragma once
// The assertion handler that the application object installs for its
// lifetime: a failed check is reported with its call stack on standard error
// before the caller traps.

#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <cstdarg>

namespace zun {

class LogConfig;

class BaseAppAssertHandler final : public AssertHandler {
public:
    explicit BaseAppAssertHandler(LogConfig* pLogConfig) : m_pLogConfig(pLogConfig) {}
    ~BaseAppAssertHandler() = default;

    int Handle(const char* expression, const char* file, int line, const char* format, va_list args) override;
    // Nothing calls this entry; it stops at once.
    [[noreturn]] int HandleUnchecked(const char* expression, const char* file, int line, const char* format,
                                     va_list args) override;

    // "expression - message\n" (or "message\n" without an expression), the
    // message being the formatted text or "Assertion failed!\n", followed by
    // the call stack's text block.
    static vmk::string ComposeReport(const char* expression, const char* format, va_list args,
                                     const char* callstackText);

private:
    LogConfig* m_pLogConfig;
};

} // namespace zun
