#pragma once
// The process's one object for questions about the device: battery level,
// charging, installed memory, and the per-frame usage sample. Created and
// destroyed by the graphics application; an exit handler removes one still
// there at exit.

#include "libs/vmk/Singleton.h"

#include <cstdint>

namespace zun {

class DeviceInfo : public vmk::Singleton<DeviceInfo> {
public:
    DeviceInfo() = default;
    ~DeviceInfo() = default;

    // Creates the instance and makes sure it is gone at exit.
    static DeviceInfo& Create();
    static void Destroy();

    // The battery level in percent, truncated; -100 while it is unknown.
    int32_t GetBatteryLevel() const;
    // Charging, or full on the charger.
    bool IsCharging() const;
    // Nothing to sample on this platform: both outputs 0, result 0.
    int32_t SampleUsage(uint64_t nowMs, uint64_t* pFirst, uint64_t* pSecond) const;
    // The installed memory in bytes (the render device sizes its memory
    // classes from it).
    uint64_t GetPhysicalMemory() const;
};

} // namespace zun
