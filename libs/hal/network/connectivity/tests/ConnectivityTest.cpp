#include "libs/hal/network/connectivity/Connectivity.h"

#include "platform/systemconfiguration/reachability/Reachability.h"

#include <gtest/gtest.h>

namespace {

using zun::Connectivity;
namespace platform = zun::platform;

TEST(Connectivity, StateFromFlags)
{
    struct Case {
        uint32_t m_flags;
        int32_t m_state;
    };
    const Case cases[] = {
        {0, Connectivity::NOT_REACHABLE},
        {platform::REACHABILITY_IS_WWAN, Connectivity::NOT_REACHABLE},
        {platform::REACHABILITY_REACHABLE, Connectivity::REACHABLE_NOT_CELLULAR},
        {platform::REACHABILITY_REACHABLE | 0x1 | 0x20000, Connectivity::REACHABLE_NOT_CELLULAR},
        {platform::REACHABILITY_REACHABLE | platform::REACHABILITY_IS_WWAN, Connectivity::REACHABLE_CELLULAR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Connectivity::StateFromFlags(c.m_flags), c.m_state) << std::hex << c.m_flags;
    }
}

// The first question starts the watcher and cannot know yet; the answer
// comes once the main run loop has turned.
TEST(Connectivity, FirstAnswerIsFalseThenTheRunLoopDecides)
{
    EXPECT_EQ(Connectivity::GetWebDomain().view(), Connectivity::DEFAULT_WEB_DOMAIN);
    Connectivity::SetWebDomain("");
    Connectivity::SetWebDomain(nullptr);
    EXPECT_EQ(Connectivity::GetWebDomain().view(), Connectivity::DEFAULT_WEB_DOMAIN);
    EXPECT_FALSE(Connectivity::IsWifiReachable());
    EXPECT_EQ(Connectivity::GetState(), Connectivity::NOT_REACHABLE);

    platform::ReachabilityTarget* pProbe = platform::CreateReachabilityWithName("probe");
    uint32_t flags = 0;
    ASSERT_TRUE(platform::GetReachabilityFlags(pProbe, &flags));
    platform::ReleaseReachability(pProbe);

    platform::RunReachabilitySource();
    EXPECT_EQ(Connectivity::GetState(), Connectivity::StateFromFlags(flags));
    EXPECT_EQ(Connectivity::IsWifiReachable(), (flags & platform::REACHABILITY_REACHABLE) != 0);
}

} // namespace
