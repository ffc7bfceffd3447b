#pragma once
// Failure reporting shared by the whole engine.
//
// A failed check hands its report to the handler on top of a process-wide
// handler stack and then stops the program with a trap: no failed check ever
// continues. Checks are for broken invariants of our own code; data that comes
// from outside the process is validated and refused without reaching them.

#include <cstdarg>

namespace zun {

class AssertHandler {
public:
    // Reports one failure. `expression` is null for a failure without one;
    // `format` is null when there is no message. The result is not used.
    virtual int Handle(const char* expression, const char* file, int line,
                       const char* format, va_list args) = 0;
    // Second entry of the same shape that no engine code calls; handlers
    // either forward it to Handle or stop at once.
    virtual int HandleUnchecked(const char* expression, const char* file, int line,
                                const char* format, va_list args) = 0;

protected:
    constexpr AssertHandler() = default;
    ~AssertHandler() = default;
};

// Prints the message (when there is one) and then "file(line): expression" to
// standard error. Exists as constant data from program load, so assertions
// work before and during static construction.
class DefaultAssertHandler final : public AssertHandler {
public:
    constexpr DefaultAssertHandler() = default;
    int Handle(const char* expression, const char* file, int line,
               const char* format, va_list args) override;
    int HandleUnchecked(const char* expression, const char* file, int line,
                        const char* format, va_list args) override;
};

// The record a pusher keeps while its handler is on top.
struct AssertHandlerScope {
    AssertHandler* m_pPrevious = nullptr;
};

void PushAssertHandler(AssertHandlerScope& scope, AssertHandler* handler);
void PopAssertHandler(AssertHandlerScope& scope);
AssertHandler* GetTopAssertHandler();

int AssertFailed(const char* expression, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int AssertFailedNoMessage(const char* expression, const char* file, int line);
int AssertFailedArrayData(const char* expression, const char* file);
int ReportFailure(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int ReportFailureNoMessage(const char* file, int line);

} // namespace zun

#define ZUN_TRAP() __builtin_trap()

// Fatal check of an invariant of our own code.
#define ZUN_ASSERT(expr)                                                      \
    do {                                                                      \
        if (!(expr)) [[unlikely]] {                                           \
            ::zun::AssertFailedNoMessage(#expr, __FILE__, __LINE__);          \
            ZUN_TRAP();                                                       \
        }                                                                     \
    } while (0)

// Fatal check with a printf-style message.
#define ZUN_ASSERT_MSG(expr, ...)                                             \
    do {                                                                      \
        if (!(expr)) [[unlikely]] {                                           \
            ::zun::AssertFailed(#expr, __FILE__, __LINE__, __VA_ARGS__);      \
            ZUN_TRAP();                                                       \
        }                                                                     \
    } while (0)

// Fatal failure without an expression.
#define ZUN_FAIL(...)                                                         \
    do {                                                                      \
        ::zun::ReportFailure(__FILE__, __LINE__, __VA_ARGS__);                \
        ZUN_TRAP();                                                           \
    } while (0)

#define ZUN_FAIL_NO_MESSAGE()                                                 \
    do {                                                                      \
        ::zun::ReportFailureNoMessage(__FILE__, __LINE__);                    \
        ZUN_TRAP();                                                           \
    } while (0)
