#include "platform/uikit/device/Device.h"

#include "libs/vmk/Containers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace zun::platform {

namespace {

constexpr const char* SYSTEM_POWER_SUPPLY_FOLDER = "/sys/class/power_supply";

std::atomic<bool> g_monitoring{false};
std::mutex g_folderLock;

vmk::string& PowerSupplyFolder()
{
    static vmk::string s_folder(SYSTEM_POWER_SUPPLY_FOLDER);
    return s_folder;
}

vmk::string CurrentFolder()
{
    std::lock_guard lock(g_folderLock);
    return PowerSupplyFolder();
}

// The first line of a small attribute file, empty when it cannot be read.
vmk::string ReadAttribute(const vmk::string& supply, const char* name)
{
    const vmk::string path = supply + "/" + name;
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor == -1) {
        return vmk::string();
    }
    char buffer[64];
    const ssize_t count = read(descriptor, buffer, sizeof(buffer));
    close(descriptor);
    if (count <= 0) {
        return vmk::string();
    }
    std::string_view text(buffer, static_cast<size_t>(count));
    return vmk::string(text.substr(0, text.find('\n')));
}

// A non-negative decimal number, or -1.
long long ReadNumber(const vmk::string& supply, const char* name)
{
    const vmk::string text = ReadAttribute(supply, name);
    if (text.empty() || text.size() > 18) {
        return -1;
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The folder of the first present battery, empty when there is none.
vmk::string FindBattery()
{
    const vmk::string folder = CurrentFolder();
    DIR* pDirectory = opendir(folder.c_str());
    if (pDirectory == nullptr) {
        return vmk::string();
    }
    vmk::vector<vmk::string> names;
    while (const dirent* pEntry = readdir(pDirectory)) {
        if (pEntry->d_name[0] != '.') {
            names.emplace_back(pEntry->d_name);
        }
    }
    closedir(pDirectory);
    std::sort(names.begin(), names.end());
    for (const vmk::string& name : names) {
        const vmk::string supply = folder + "/" + name;
        if (ReadAttribute(supply, "type") == "Battery" && ReadAttribute(supply, "present") != "0") {
            return supply;
        }
    }
    return vmk::string();
}

float Fraction(long long now, long long full)
{
    if (now < 0 || full <= 0) {
        return -1.0f;
    }
    const double fraction = static_cast<double>(now) / static_cast<double>(full);
    return static_cast<float>(fraction > 1.0 ? 1.0 : fraction);
}

} // namespace

void SetBatteryMonitoringEnabled(bool enabled)
{
    g_monitoring.store(enabled, std::memory_order_relaxed);
}

bool IsBatteryMonitoringEnabled()
{
    return g_monitoring.load(std::memory_order_relaxed);
}

float GetBatteryLevel()
{
    if (!IsBatteryMonitoringEnabled()) {
        return -1.0f;
    }
    const vmk::string battery = FindBattery();
    if (battery.empty()) {
        return -1.0f;
    }
    // The finest measure the driver gives: energy, then charge, then percent.
    float level = Fraction(ReadNumber(battery, "energy_now"), ReadNumber(battery, "energy_full"));
    if (level < 0.0f) {
        level = Fraction(ReadNumber(battery, "charge_now"), ReadNumber(battery, "charge_full"));
    }
    if (level < 0.0f) {
        level = Fraction(ReadNumber(battery, "capacity"), 100);
    }
    return level;
}

BatteryState GetBatteryState()
{
    if (!IsBatteryMonitoringEnabled()) {
        return BatteryState::Unknown;
    }
    const vmk::string battery = FindBattery();
    if (battery.empty()) {
        return BatteryState::Unknown;
    }
    const vmk::string status = ReadAttribute(battery, "status");
    if (status == "Charging") {
        return BatteryState::Charging;
    }
    // "Not charging": on external power, held below full by the charger.
    if (status == "Full" || status == "Not charging") {
        return BatteryState::Full;
    }
    if (status == "Discharging") {
        return BatteryState::Unplugged;
    }
    return BatteryState::Unknown;
}

void SetPowerSupplyFolder(const char* path)
{
    std::lock_guard lock(g_folderLock);
    PowerSupplyFolder() = path != nullptr ? path : SYSTEM_POWER_SUPPLY_FOLDER;
}

} // namespace zun::platform
