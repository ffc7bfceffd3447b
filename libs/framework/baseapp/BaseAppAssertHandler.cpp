#include "libs/framework/baseapp/BaseAppAssertHandler.h"

#include "libs/framework/baseapp/LogConfig.h"
#include "libs/hal/system/callstack/Callstack.h"
#include "libs/hal/system/callstack/CallstackSymbols.h"

#include <cstdio>

namespace zun {

namespace {

// A check that fails while a report is being composed (symbolising, the
// heap) must not recurse into this handler again.
thread_local bool t_inHandler = false;

vmk::string FormatMessage(const char* format, va_list args)
{
    if (format == nullptr) {
        return vmk::string("Assertion failed!\n");
    }
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return vmk::string();
    }
    vmk::string message(static_cast<size_t>(length), '\0');
    va_list write;
    va_copy(write, args);
    vsnprintf(message.data(), message.size() + 1, format, write);
    va_end(write);
    return message;
}

} // namespace

vmk::string BaseAppAssertHandler::ComposeReport(const char* expression, const char* format, va_list args,
                                                const char* callstackText)
{
    const vmk::string message = FormatMessage(format, args);
    vmk::string report;
    if (expression != nullptr) {
        report.append(expression);
        report.append(" - ");
    }
    report.append(message);
    report.push_back('\n');
    if (callstackText != nullptr) {
        report.append(callstackText);
    }
    return report;
}

int BaseAppAssertHandler::Handle(const char* expression, const char* file, int line, const char* format,
                                 va_list args)
{
    if (t_inHandler) {
        static constinit DefaultAssertHandler s_fallback;
        return s_fallback.Handle(expression, file, line, format, args);
    }
    t_inHandler = true;

    Callstack stack;
    stack.Capture(1); // without this handler's own frame
    const CallstackSymbols symbols(stack);
    const CallstackText stackText = symbols.ToString();

    vmk::string text;
    if (m_pLogConfig != nullptr) {
        m_pLogConfig->FormatThreadTag(text);
        text.push_back(' ');
    }
    char location[64];
    snprintf(location, sizeof(location), "(%d)\n", line);
    text.append(file != nullptr ? file : "?");
    text.append(location);
    text.append(ComposeReport(expression, format, args, stackText.c_str()));
    if (text.back() != '\n') {
        text.push_back('\n');
    }
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);

    t_inHandler = false;
    return 0;
}

int BaseAppAssertHandler::HandleUnchecked(const char*, const char*, int, const char*, va_list)
{
    ZUN_TRAP();
}

} // namespace zun
