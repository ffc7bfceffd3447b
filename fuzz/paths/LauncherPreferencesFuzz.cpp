// The launcher's preferences file is read from disk as it stands: any bytes,
// any line lengths and line ends.

#include "libs/hal/paths/SystemPaths.h"

#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int PreferencesDescriptor()
{
    static const int s_descriptor = memfd_create("preferences.cfg", MFD_CLOEXEC);
    return s_descriptor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const int descriptor = PreferencesDescriptor();
    if (descriptor == -1 || ftruncate(descriptor, 0) != 0) {
        return 0;
    }
    if (size > 0 && pwrite(descriptor, pData, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/fd/%d", descriptor);
    zun::FilePath userFolder("user");
    zun::FilePath cacheFolder("cache");
    zun::SystemPaths::ReadLauncherPreferences(zun::FilePath(path), userFolder, cacheFolder);
    return 0;
}
