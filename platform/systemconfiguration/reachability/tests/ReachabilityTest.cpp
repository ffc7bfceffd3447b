#include "platform/systemconfiguration/reachability/Reachability.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <deque>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace {

using namespace zun::platform;

// An interface list in getifaddrs's form, built by hand.
class Interfaces {
public:
    Interfaces& Add(const char* name, unsigned flags, const char* address)
    {
        Entry& entry = m_entries.emplace_back();
        entry.m_name = name;
        entry.m_flags = flags;
        if (address != nullptr) {
            if (inet_pton(AF_INET, address, &entry.m_v4.sin_addr) == 1) {
                entry.m_v4.sin_family = AF_INET;
                entry.m_family = AF_INET;
            } else {
                EXPECT_EQ(inet_pton(AF_INET6, address, &entry.m_v6.sin6_addr), 1) << address;
                entry.m_v6.sin6_family = AF_INET6;
                entry.m_family = AF_INET6;
            }
        }
        return *this;
    }
    // Links the nodes where they are now (the object may have been copied).
    const ifaddrs* Get()
    {
        ifaddrs* pNext = nullptr;
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
            entry->m_node = ifaddrs{};
            entry->m_node.ifa_next = pNext;
            entry->m_node.ifa_name = entry->m_name.data();
            entry->m_node.ifa_flags = entry->m_flags;
            if (entry->m_family == AF_INET) {
                entry->m_node.ifa_addr = reinterpret_cast<sockaddr*>(&entry->m_v4);
            } else if (entry->m_family == AF_INET6) {
                entry->m_node.ifa_addr = reinterpret_cast<sockaddr*>(&entry->m_v6);
            }
            pNext = &entry->m_node;
        }
        return pNext;
    }

private:
    struct Entry {
        ifaddrs m_node{};
        std::string m_name;
        unsigned m_flags = 0;
        int m_family = AF_UNSPEC;
        sockaddr_in m_v4{};
        sockaddr_in6 m_v6{};
    };
    std::deque<Entry> m_entries;
};

constexpr unsigned LIVE = IFF_UP | IFF_RUNNING;

TEST(Reachability, FlagsFromInterfaces)
{
    struct Case {
        const char* m_name;
        Interfaces m_interfaces;
        uint32_t m_flags;
    };
    std::vector<Case> cases;
    cases.push_back({"none", Interfaces(), 0});
    cases.push_back({"loopback only",
                     Interfaces().Add("lo", LIVE | IFF_LOOPBACK, "127.0.0.1").Add("lo", LIVE | IFF_LOOPBACK, "::1"),
                     0});
    cases.push_back({"ethernet", Interfaces().Add("lo", LIVE | IFF_LOOPBACK, "127.0.0.1").Add("eth0", LIVE, "192.0.2.2"),
                     REACHABILITY_REACHABLE});
    cases.push_back({"down", Interfaces().Add("eth0", IFF_UP, "192.0.2.2").Add("wlan0", IFF_RUNNING, "10.0.0.2"), 0});
    cases.push_back({"link-local only",
                     Interfaces().Add("eth0", LIVE, "169.254.3.4").Add("eth0", LIVE, "fe80::1").Add("eth0", LIVE,
                                                                                                      nullptr),
                     0});
    cases.push_back({"global IPv6", Interfaces().Add("eth0", LIVE, "fe80::1").Add("eth0", LIVE, "2001:db8::5"),
                     REACHABILITY_REACHABLE});
    cases.push_back({"unspecified", Interfaces().Add("tun0", LIVE, "0.0.0.0").Add("tun0", LIVE, "::"), 0});
    for (Case& c : cases) {
        const uint32_t flags = ReachabilityFlagsFromInterfaces(c.m_interfaces.Get());
        EXPECT_EQ(flags, c.m_flags) << c.m_name;
        // This platform has no cellular interfaces to report.
        EXPECT_EQ(flags & REACHABILITY_IS_WWAN, 0u) << c.m_name;
    }
}

struct Deliveries {
    std::vector<uint32_t> m_flags;
    ReachabilityTarget* m_pReleaseOther = nullptr;
};

void Record(ReachabilityTarget*, uint32_t flags, void* pInfo)
{
    auto* pDeliveries = static_cast<Deliveries*>(pInfo);
    pDeliveries->m_flags.push_back(flags);
    if (pDeliveries->m_pReleaseOther != nullptr) {
        ReleaseReachability(pDeliveries->m_pReleaseOther);
        pDeliveries->m_pReleaseOther = nullptr;
    }
}

TEST(Reachability, ScheduledTargetsHearOnTheRunLoopOnceAndOnChange)
{
    EXPECT_EQ(CreateReachabilityWithName(nullptr), nullptr);
    EXPECT_EQ(CreateReachabilityWithName(""), nullptr);
    EXPECT_FALSE(SetReachabilityCallback(nullptr, &Record, nullptr));
    EXPECT_FALSE(ScheduleReachabilityWithMainRunLoop(nullptr));

    ReachabilityTarget* pTarget = CreateReachabilityWithName("www.example.org");
    ASSERT_NE(pTarget, nullptr);
    Deliveries deliveries;
    ASSERT_TRUE(SetReachabilityCallback(pTarget, &Record, &deliveries));
    // Nothing before it is scheduled, and nothing before the run loop turns.
    RunReachabilitySource();
    EXPECT_TRUE(deliveries.m_flags.empty());
    ASSERT_TRUE(ScheduleReachabilityWithMainRunLoop(pTarget));
    EXPECT_TRUE(deliveries.m_flags.empty());

    uint32_t now = 0;
    ASSERT_TRUE(GetReachabilityFlags(pTarget, &now));
    RunReachabilitySource();
    ASSERT_EQ(deliveries.m_flags.size(), 1u);
    EXPECT_EQ(deliveries.m_flags[0], now);
    // Unchanged flags are not delivered again.
    RunReachabilitySource();
    EXPECT_EQ(deliveries.m_flags.size(), 1u);

    ASSERT_TRUE(UnscheduleReachability(pTarget));
    ASSERT_TRUE(ScheduleReachabilityWithMainRunLoop(pTarget));
    RunReachabilitySource();
    EXPECT_EQ(deliveries.m_flags.size(), 2u);
    ReleaseReachability(pTarget);
    RunReachabilitySource();
    EXPECT_EQ(deliveries.m_flags.size(), 2u);
}

TEST(Reachability, CallbackMayReleaseAnotherTarget)
{
    ReachabilityTarget* pFirst = CreateReachabilityWithName("a.example.org");
    ReachabilityTarget* pSecond = CreateReachabilityWithName("b.example.org");
    Deliveries first;
    Deliveries second;
    first.m_pReleaseOther = pSecond;
    SetReachabilityCallback(pFirst, &Record, &first);
    SetReachabilityCallback(pSecond, &Record, &second);
    ScheduleReachabilityWithMainRunLoop(pFirst);
    ScheduleReachabilityWithMainRunLoop(pSecond);
    RunReachabilitySource();
    EXPECT_EQ(first.m_flags.size(), 1u);
    EXPECT_TRUE(second.m_flags.empty());
    ReleaseReachability(pFirst);
}

} // namespace
