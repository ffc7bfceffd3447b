#pragma once
// The process's logging configuration. Created on first use by the
// application's constructor and kept until exit.

#include "libs/hal/file/File.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <functional>

namespace zun {

struct LogChannelSettings {
    int32_t m_severityThreshold = 6;
    bool m_enabled = true;
};

class LogConfig {
public:
    using ThreadTagFormatter = std::function<void(vmk::string& out)>;

    static constexpr int32_t DEFAULT_SEVERITY_THRESHOLD = 6;

    static LogConfig& Get();

    // Appends the calling thread's tag to `out`.
    void FormatThreadTag(vmk::string& out) const;

    ThreadTagFormatter m_threadTagFormatter;
    int32_t m_severityThreshold = DEFAULT_SEVERITY_THRESHOLD;
    vmk::map<vmk::string, LogChannelSettings> m_channels;
    File m_logFile;

private:
    LogConfig();
};

// "[MAIN]" on the main thread, "[name]" on a named thread, else the thread id
// as "[%04X]".
void AppendDefaultThreadTag(vmk::string& out);

} // namespace zun
