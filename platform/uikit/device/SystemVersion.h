#pragma once
// Stand-in for the phone system's version, which decides between a
// framework's older and newer calls. Linux has none; the stand-in reports a
// current system (17.0) unless a test sets another. Any thread.

#include <cstdint>

namespace zun::platform {

struct SystemVersion {
    int32_t m_major = 0;
    int32_t m_minor = 0;
};

SystemVersion GetSystemVersion();
// The version later checks report.
void SetSystemVersion(SystemVersion version);
bool IsSystemVersionAtLeast(int32_t major, int32_t minor);

} // namespace zun::platform
