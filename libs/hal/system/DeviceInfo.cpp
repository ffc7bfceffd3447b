#include "libs/hal/system/DeviceInfo.h"

#include "platform/uikit/device/Device.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace zun {

namespace {

std::atomic<bool> g_exitHandlerRegistered{false};

void DestroyAtExit()
{
    DeviceInfo::Destroy();
}

} // namespace

DeviceInfo& DeviceInfo::Create()
{
    if (!g_exitHandlerRegistered.exchange(true)) {
        atexit(&DestroyAtExit);
    }
    return *new DeviceInfo();
}

void DeviceInfo::Destroy()
{
    delete InstancePtr();
}

int32_t DeviceInfo::GetBatteryLevel() const
{
    return static_cast<int32_t>(platform::GetBatteryLevel() * 100.0f);
}

bool DeviceInfo::IsCharging() const
{
    const platform::BatteryState state = platform::GetBatteryState();
    return state == platform::BatteryState::Charging || state == platform::BatteryState::Full;
}

int32_t DeviceInfo::SampleUsage(uint64_t, uint64_t* pFirst, uint64_t* pSecond) const
{
    if (pFirst != nullptr) {
        *pFirst = 0;
    }
    if (pSecond != nullptr) {
        *pSecond = 0;
    }
    return 0;
}

uint64_t DeviceInfo::GetPhysicalMemory() const
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

} // namespace zun
