#include "platform/uikit/device/SystemVersion.h"

#include <atomic>

namespace zun::platform {

namespace {

constexpr int32_t DEFAULT_MAJOR_VERSION = 17;

// Major in the high half, minor in the low: one atomic word.
std::atomic<uint64_t> g_systemVersion{static_cast<uint64_t>(DEFAULT_MAJOR_VERSION) << 32};

} // namespace

SystemVersion GetSystemVersion()
{
    const uint64_t packed = g_systemVersion.load(std::memory_order_relaxed);
    return SystemVersion{static_cast<int32_t>(packed >> 32), static_cast<int32_t>(packed & 0xFFFFFFFFu)};
}

void SetSystemVersion(SystemVersion version)
{
    g_systemVersion.store((static_cast<uint64_t>(static_cast<uint32_t>(version.m_major)) << 32) |
                              static_cast<uint32_t>(version.m_minor),
                          std::memory_order_relaxed);
}

bool IsSystemVersionAtLeast(int32_t major, int32_t minor)
{
    const SystemVersion version = GetSystemVersion();
    return version.m_major > major || (version.m_major == major && version.m_minor >= minor);
}

} // namespace zun::platform
