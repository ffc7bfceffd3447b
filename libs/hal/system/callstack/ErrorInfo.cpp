#include "libs/hal/system/callstack/ErrorInfo.h"

#include "libs/vmk/SmallString.h"

#include <cstdarg>

namespace zun {

void ErrorInfo::SetError(const char* format, ...)
{
    if (m_captureDetails) {
        va_list args;
        va_start(args, format);
        vmk::SmallString<256> text;
        text.AppendFormatV(format, args);
        va_end(args);
        m_message.append(text.view());
        m_callstack.Capture(0);
    }
    m_error = 1;
}

void ErrorInfo::Clear()
{
    m_error = 0;
    m_message.clear();
    m_callstack = Callstack();
}

} // namespace zun
