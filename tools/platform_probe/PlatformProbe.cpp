// Prints what the platform layer finds on this machine: the folders, the
// preferred language and the device information. With --crash it crashes on
// purpose and shows the crash report the reporter receives.

#include "libs/hal/paths/SystemPaths.h"
#include "libs/hal/system/DeviceInfo.h"
#include "libs/hal/system/SystemLocale.h"
#include "libs/hal/system/callstack/Callstack.h"
#include "libs/hal/system/callstack/CrashException.h"
#include "libs/hal/system/callstack/CrashHandler.h"
#include "libs/hal/system/callstack/CrashReporter.h"
#include "libs/hal/thread/ThisThread.h"
#include "platform/foundation/locale/PreferredLanguages.h"
#include "platform/uikit/device/Device.h"

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// Outside the anonymous namespace, so the report can name its frame.
namespace zun::probe {

__attribute__((noinline)) void CrashOnPurpose()
{
    // A page without access: a real invalid access, which no sanitizer
    // reports before the signal does.
    void* pPage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(pPage) = 1;
}

} // namespace zun::probe

namespace {

using namespace zun;

// Writes the report to standard error with write(2): the reporter runs inside
// the signal handler.
class StandardErrorReporter final : public CrashReporter {
public:
    void Report(const CrashException& exception) override
    {
        Write("crash report:\n");
        Write(exception.what());
        Write("\n");
    }

private:
    static void Write(const char* pText)
    {
        size_t left = strlen(pText);
        while (left > 0) {
            const ssize_t written = write(STDERR_FILENO, pText, left);
            if (written <= 0) {
                return;
            }
            pText += written;
            left -= static_cast<size_t>(written);
        }
    }
};

StandardErrorReporter g_reporter;

const char* Describe(const FilePath& path)
{
    return path.empty() ? "(none)" : path.c_str();
}

} // namespace

int main(int argc, char** argv)
{
    Callstack::SetMainFunction(reinterpret_cast<const void*>(&main));
    this_thread::RegisterMainThread(false);

    bool crash = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--crash") == 0) {
            crash = true;
        } else {
            fprintf(stderr, "usage: %s [--crash]\n", argv[0]);
            return 2;
        }
    }

    printf("user folder:       %s\n", Describe(SystemPaths::GetUserFolder()));
    printf("cache folder:      %s\n", Describe(SystemPaths::GetCacheFolder()));
    printf("screenshot folder: %s\n", Describe(SystemPaths::GetScreenshotFolder()));
    printf("instance number:   %d\n", SystemPaths::GetInstanceNumber());

    vmk::string language;
    GetPreferredLanguage(language);
    printf("language:          %s (preferred:", language.c_str());
    for (const vmk::string& identifier : platform::PreferredLanguages()) {
        printf(" %s", identifier.c_str());
    }
    printf(")\n");

    platform::SetBatteryMonitoringEnabled(true);
    DeviceInfo& device = DeviceInfo::Create();
    const int32_t level = device.GetBatteryLevel();
    if (level < 0) {
        printf("battery level:     unknown (%d)\n", level);
    } else {
        printf("battery level:     %d%%\n", level);
    }
    printf("charging:          %s\n", device.IsCharging() ? "yes" : "no");
    uint64_t first = 0;
    uint64_t second = 0;
    printf("usage sample:      %d (%llu, %llu)\n", device.SampleUsage(0, &first, &second),
           static_cast<unsigned long long>(first), static_cast<unsigned long long>(second));
    DeviceInfo::Destroy();

    if (crash) {
        fflush(stdout);
        CrashHandler::SetReporter(&g_reporter);
        probe::CrashOnPurpose();
    }
    return 0;
}
