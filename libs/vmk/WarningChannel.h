#pragma once
// A named stream of warnings about outside data that had to be refused or cut
// short. Warnings go to standard error with the channel's prefix unless a
// sink is installed; tests install one to see them.

#include <atomic>
#include <cstdarg>

namespace zun {

class WarningChannel {
public:
    using Sink = void (*)(const char* message);

    explicit constexpr WarningChannel(const char* prefix) : m_prefix(prefix) {}

    // Installs `sink` (null: standard error) and returns the previous one.
    Sink SetSink(Sink sink) { return m_sink.exchange(sink); }

    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WarnV(const char* format, va_list args);

private:
    const char* m_prefix;
    std::atomic<Sink> m_sink{nullptr};
};

} // namespace zun
