#pragma once
// Stand-in for the current device's battery. Linux describes its power
// supplies under /sys/class/power_supply; the first battery there (in name
// order) answers. Like the platform, the level and state are unknown while
// battery monitoring is off.

namespace zun::platform {

// The platform's values.
enum class BatteryState : int {
    Unknown = 0,
    Unplugged = 1,
    Charging = 2,
    Full = 3,
};

void SetBatteryMonitoringEnabled(bool enabled);
bool IsBatteryMonitoringEnabled();

// 0 to 1, or -1 when unknown (monitoring off, no battery, unreadable).
float GetBatteryLevel();
BatteryState GetBatteryState();

// Where the power supplies are described; tests point it at a folder of
// their own. Null restores the system's folder.
void SetPowerSupplyFolder(const char* path);

} // namespace zun::platform
