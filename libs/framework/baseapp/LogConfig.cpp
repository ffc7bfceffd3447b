#include "libs/framework/baseapp/LogConfig.h"

#include "libs/hal/thread/ThisThread.h"

#include <cstdio>

namespace zun {

LogConfig::LogConfig() : m_threadTagFormatter(&AppendDefaultThreadTag) {}

LogConfig& LogConfig::Get()
{
    static LogConfig s_config;
    return s_config;
}

void LogConfig::FormatThreadTag(vmk::string& out) const
{
    if (m_threadTagFormatter) {
        m_threadTagFormatter(out);
    }
}

void AppendDefaultThreadTag(vmk::string& out)
{
    if (this_thread::IsMainThread()) {
        out.append("[MAIN]");
        return;
    }
    const char* name = this_thread::GetName();
    if (name != nullptr && name[0] != '\0') {
        out.push_back('[');
        out.append(name);
        out.push_back(']');
        return;
    }
    char tag[24];
    snprintf(tag, sizeof(tag), "[%04llX]", static_cast<unsigned long long>(this_thread::GetId()));
    out.append(tag);
}

} // namespace zun
