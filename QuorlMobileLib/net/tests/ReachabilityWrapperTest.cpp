#include "QuorlMobileLib/net/ReachabilityWrapper.h"

#include "platform/systemconfiguration/reachability/Reachability.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zun::NetworkReachabilityMonitor;
using zun::NetworkStatus;
using zun::ReachabilityWrapper;
namespace platform = zun::platform;

class ReachabilityWrapperTest : public testing::Test {
protected:
    void TearDown() override { platform::SetReachabilityFlagsOverride(nullptr); }

    static void SetFlags(uint32_t flags)
    {
        platform::SetReachabilityFlagsOverride(&flags);
        platform::RunReachabilitySource();
    }
};

TEST_F(ReachabilityWrapperTest, RoutesAreClassifiedByTheirFlags)
{
    struct Case {
        uint32_t m_flags;
        NetworkStatus m_status;
    };
    const std::vector<Case> cases = {
        {0, NetworkStatus::NOT_REACHABLE},
        {platform::REACHABILITY_IS_WWAN, NetworkStatus::NOT_REACHABLE},
        {platform::REACHABILITY_REACHABLE, NetworkStatus::REACHABLE_VIA_WIFI},
        {platform::REACHABILITY_REACHABLE | platform::REACHABILITY_IS_WWAN, NetworkStatus::REACHABLE_VIA_WWAN},
        {platform::REACHABILITY_REACHABLE | platform::REACHABILITY_CONNECTION_REQUIRED, NetworkStatus::NOT_REACHABLE},
        {platform::REACHABILITY_REACHABLE | platform::REACHABILITY_CONNECTION_REQUIRED |
             platform::REACHABILITY_CONNECTION_ON_DEMAND,
         NetworkStatus::REACHABLE_VIA_WIFI},
        {platform::REACHABILITY_REACHABLE | platform::REACHABILITY_CONNECTION_REQUIRED |
             platform::REACHABILITY_CONNECTION_ON_TRAFFIC | platform::REACHABILITY_INTERVENTION_REQUIRED,
         NetworkStatus::NOT_REACHABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetworkReachabilityMonitor::StatusForFlags(c.m_flags), c.m_status) << c.m_flags;
    }
}

TEST_F(ReachabilityWrapperTest, EachCheckReportsOnceAndEveryLaterChangeReportsAgain)
{
    SetFlags(platform::REACHABILITY_REACHABLE | platform::REACHABILITY_IS_WWAN);
    std::vector<bool> reports;
    ReachabilityWrapper wrapper;
    platform::RunReachabilitySource();
    SetFlags(0);
    EXPECT_TRUE(reports.empty()) << "nothing is reported before a check";

    SetFlags(platform::REACHABILITY_REACHABLE | platform::REACHABILITY_IS_WWAN);
    wrapper.isConnectionAvailable([&](bool available) { reports.push_back(available); });
    ASSERT_EQ(reports, std::vector<bool>{true}) << "cellular counts as connected, once per check";
    platform::RunReachabilitySource();
    EXPECT_EQ(reports.size(), 1u) << "no change, no report";

    SetFlags(0);
    SetFlags(platform::REACHABILITY_REACHABLE);
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));

    std::vector<bool> replaced;
    wrapper.isConnectionAvailable([&](bool available) { replaced.push_back(available); });
    SetFlags(0);
    EXPECT_EQ(reports.size(), 3u) << "the callback stored last hears";
    EXPECT_EQ(replaced, (std::vector<bool>{true, false}));
}

} // namespace
