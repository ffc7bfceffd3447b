#include "libs/hal/system/DeviceInfo.h"
#include "platform/uikit/device/Device.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

using namespace zun;
using testing_support::TemporaryDirectory;
using testing_support::WriteTextFile;

using Attributes = std::map<std::string, std::string>;

class DeviceInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        platform::SetPowerSupplyFolder(m_directory.Path().c_str());
        platform::SetBatteryMonitoringEnabled(true);
        DeviceInfo::Create();
    }
    void TearDown() override
    {
        DeviceInfo::Destroy();
        platform::SetBatteryMonitoringEnabled(false);
        platform::SetPowerSupplyFolder(nullptr);
    }

    void Supply(const std::string& name, const Attributes& attributes)
    {
        const std::string folder = m_directory / name;
        nftw(folder.c_str(), [](const char* pPath, const struct stat*, int, FTW*) { return remove(pPath); }, 8,
             FTW_DEPTH | FTW_PHYS);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (const auto& [attribute, value] : attributes) {
            ASSERT_TRUE(WriteTextFile(folder + "/" + attribute, value + "\n"));
        }
    }

    TemporaryDirectory m_directory;
};

TEST_F(DeviceInfoTest, BatteryLevelAndChargingFromThePowerSupplies)
{
    Supply("AC", {{"type", "Mains"}, {"online", "1"}});
    const struct {
        const char* m_name;
        Attributes m_battery;
        int32_t m_level;
        bool m_charging;
    } cases[] = {
        {"half", {{"type", "Battery"}, {"energy_now", "500"}, {"energy_full", "1000"}, {"status", "Discharging"}}, 50, false},
        {"truncated", {{"type", "Battery"}, {"energy_now", "995"}, {"energy_full", "1000"}, {"status", "Charging"}}, 99, true},
        {"full", {{"type", "Battery"}, {"energy_now", "1000"}, {"energy_full", "1000"}, {"status", "Full"}}, 100, true},
        {"charge counters", {{"type", "Battery"}, {"charge_now", "3000"}, {"charge_full", "4000"}, {"status", "Not charging"}}, 75, true},
        {"percent only", {{"type", "Battery"}, {"capacity", "57"}, {"status", "Unknown"}}, 57, false},
        {"above full", {{"type", "Battery"}, {"energy_now", "1100"}, {"energy_full", "1000"}}, 100, false},
        {"unreadable", {{"type", "Battery"}, {"capacity", "-5"}, {"energy_full", "0"}, {"energy_now", "x"}}, -100, false},
        {"absent", {{"type", "Battery"}, {"present", "0"}, {"capacity", "80"}, {"status", "Charging"}}, -100, false},
    };
    for (const auto& c : cases) {
        Supply("BAT0", c.m_battery);
        EXPECT_EQ(DeviceInfo::Instance().GetBatteryLevel(), c.m_level) << c.m_name;
        EXPECT_EQ(DeviceInfo::Instance().IsCharging(), c.m_charging) << c.m_name;
    }
}

TEST_F(DeviceInfoTest, UnknownWithoutABatteryOrWithoutMonitoring)
{
    Supply("AC", {{"type", "Mains"}});
    EXPECT_EQ(DeviceInfo::Instance().GetBatteryLevel(), -100);
    EXPECT_FALSE(DeviceInfo::Instance().IsCharging());

    Supply("BAT1", {{"type", "Battery"}, {"capacity", "40"}, {"status", "Charging"}});
    EXPECT_EQ(DeviceInfo::Instance().GetBatteryLevel(), 40);
    platform::SetBatteryMonitoringEnabled(false);
    EXPECT_EQ(DeviceInfo::Instance().GetBatteryLevel(), -100);
    EXPECT_FALSE(DeviceInfo::Instance().IsCharging());

    platform::SetBatteryMonitoringEnabled(true);
    platform::SetPowerSupplyFolder((m_directory / "missing").c_str());
    EXPECT_EQ(DeviceInfo::Instance().GetBatteryLevel(), -100);
}

TEST_F(DeviceInfoTest, UsageSampleIsEmpty)
{
    uint64_t first = 7;
    uint64_t second = 9;
    EXPECT_EQ(DeviceInfo::Instance().SampleUsage(123456, &first, &second), 0);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
}

TEST_F(DeviceInfoTest, PhysicalMemoryIsTheKernelsTotal)
{
    // MemTotal is the same count of usable pages, in KiB.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    while (meminfo >> key >> kib && key != "MemTotal:") {
        meminfo.ignore(256, '\n');
    }
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(DeviceInfo::Instance().GetPhysicalMemory(), kib * 1024);
}

TEST_F(DeviceInfoTest, OneInstanceAtATime)
{
    EXPECT_DEATH(DeviceInfo::Create(), "Trying to create singleton twice");
    DeviceInfo::Destroy();
    EXPECT_FALSE(DeviceInfo::Exists());
    EXPECT_DEATH(DeviceInfo::Instance(), "No singleton at");
    DeviceInfo::Create();
}

} // namespace
