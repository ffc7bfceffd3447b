#include "libs/vmk/Assert.h"

#include <atomic>
#include <cstdio>

namespace zun {

namespace {

constinit DefaultAssertHandler g_defaultAssertHandler;

// Read by every thread that reports; written by the application object's
// constructor and destructor on the main thread.
constinit std::atomic<AssertHandler*> g_pTopAssertHandler{&g_defaultAssertHandler};

int Dispatch(const char* expression, const char* file, int line, const char* format, va_list args)
{
    AssertHandler* handler = g_pTopAssertHandler.load(std::memory_order_acquire);
    return handler->Handle(expression, file, line, format, args);
}

int DispatchNoArgs(const char* expression, const char* file, int line)
{
    va_list none{};
    return Dispatch(expression, file, line, nullptr, none);
}

} // namespace

int DefaultAssertHandler::Handle(const char* expression, const char* file, int line,
                                 const char* format, va_list args)
{
    if (format != nullptr) {
        vfprintf(stderr, format, args);
        fputc('\n', stderr);
    }
    if (expression != nullptr) {
        fprintf(stderr, "%s(%d): %s\n", file, line, expression);
    } else {
        fprintf(stderr, "%s(%d)\n", file, line);
    }
    fflush(stderr);
    return 0;
}

int DefaultAssertHandler::HandleUnchecked(const char* expression, const char* file, int line,
                                          const char* format, va_list args)
{
    return Handle(expression, file, line, format, args);
}

void PushAssertHandler(AssertHandlerScope& scope, AssertHandler* handler)
{
    scope.m_pPrevious = g_pTopAssertHandler.exchange(handler, std::memory_order_acq_rel);
}

void PopAssertHandler(AssertHandlerScope& scope)
{
    g_pTopAssertHandler.store(scope.m_pPrevious, std::memory_order_release);
    scope.m_pPrevious = nullptr;
}

AssertHandler* GetTopAssertHandler()
{
    return g_pTopAssertHandler.load(std::memory_order_acquire);
}

int AssertFailed(const char* expression, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Dispatch(expression, file, line, format, args);
    va_end(args);
    return result;
}

int AssertFailedNoMessage(const char* expression, const char* file, int line)
{
    return DispatchNoArgs(expression, file, line);
}

int AssertFailedArrayData(const char* expression, const char* file)
{
    // The data-pointer check of the array types reports one fixed line.
    return DispatchNoArgs(expression, file, 586);
}

int ReportFailure(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Dispatch(nullptr, file, line, format, args);
    va_end(args);
    return result;
}

int ReportFailureNoMessage(const char* file, int line)
{
    return DispatchNoArgs(nullptr, file, line);
}

} // namespace zun
