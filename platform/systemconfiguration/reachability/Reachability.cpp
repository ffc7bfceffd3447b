#include "platform/systemconfiguration/reachability/Reachability.h"

#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallString.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace zun::platform {

struct ReachabilityTarget {
    vmk::SmallString<63> m_name;
    ReachabilityCallback m_callback = nullptr;
    void* m_pInfo = nullptr;
    bool m_scheduled = false;
    bool m_delivered = false;
    uint32_t m_lastFlags = 0;
};

namespace {

std::mutex g_mutex;
vmk::vector<ReachabilityTarget*> g_scheduled;
std::chrono::steady_clock::time_point g_lastRead;
bool g_overridden = false;
uint32_t g_overrideFlags = 0;

bool IsUsableAddress(const sockaddr* pAddress)
{
    if (pAddress == nullptr) {
        return false;
    }
    if (pAddress->sa_family == AF_INET) {
        sockaddr_in address;
        memcpy(&address, pAddress, sizeof(address));
        const uint32_t value = ntohl(address.sin_addr.s_addr);
        const bool loopback = (value >> 24) == 127;
        const bool linkLocal = (value >> 16) == 0xA9FE; // 169.254/16
        return value != 0 && !loopback && !linkLocal;
    }
    if (pAddress->sa_family == AF_INET6) {
        sockaddr_in6 address;
        memcpy(&address, pAddress, sizeof(address));
        const in6_addr& bytes = address.sin6_addr;
        return !IN6_IS_ADDR_UNSPECIFIED(&bytes) && !IN6_IS_ADDR_LOOPBACK(&bytes) && !IN6_IS_ADDR_LINKLOCAL(&bytes);
    }
    return false;
}

uint32_t ReadFlags()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_overridden) {
            return g_overrideFlags;
        }
    }
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0) {
        return 0;
    }
    const uint32_t flags = ReachabilityFlagsFromInterfaces(pList);
    freeifaddrs(pList);
    return flags;
}

} // namespace

void SetReachabilityFlagsOverride(const uint32_t* pFlags)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_overridden = pFlags != nullptr;
    g_overrideFlags = pFlags != nullptr ? *pFlags : 0;
    // The next turn reads the flags at once.
    g_lastRead = {};
}

uint32_t ReachabilityFlagsFromInterfaces(const ifaddrs* pInterfaces)
{
    for (const ifaddrs* pEntry = pInterfaces; pEntry != nullptr; pEntry = pEntry->ifa_next) {
        const unsigned flags = pEntry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        if (IsUsableAddress(pEntry->ifa_addr)) {
            return REACHABILITY_REACHABLE;
        }
    }
    return 0;
}

ReachabilityTarget* CreateReachabilityWithName(const char* nodeName)
{
    if (nodeName == nullptr || nodeName[0] == '\0') {
        return nullptr;
    }
    auto* pTarget = new ReachabilityTarget();
    pTarget->m_name = nodeName;
    return pTarget;
}

void ReleaseReachability(ReachabilityTarget* pTarget)
{
    if (pTarget == nullptr) {
        return;
    }
    UnscheduleReachability(pTarget);
    delete pTarget;
}

bool SetReachabilityCallback(ReachabilityTarget* pTarget, ReachabilityCallback callback, void* pInfo)
{
    if (pTarget == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    pTarget->m_callback = callback;
    pTarget->m_pInfo = pInfo;
    return true;
}

bool ScheduleReachabilityWithMainRunLoop(ReachabilityTarget* pTarget)
{
    if (pTarget == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!pTarget->m_scheduled) {
        pTarget->m_scheduled = true;
        pTarget->m_delivered = false;
        g_scheduled.push_back(pTarget);
    }
    return true;
}

bool UnscheduleReachability(ReachabilityTarget* pTarget)
{
    if (pTarget == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    pTarget->m_scheduled = false;
    g_scheduled.erase(std::remove(g_scheduled.begin(), g_scheduled.end(), pTarget), g_scheduled.end());
    return true;
}

bool GetReachabilityFlags(const ReachabilityTarget* pTarget, uint32_t* pFlags)
{
    if (pTarget == nullptr || pFlags == nullptr) {
        return false;
    }
    *pFlags = ReadFlags();
    return true;
}

void RunReachabilitySource()
{
    {
        // Cheap on most turns: the interfaces are read for a target that has
        // not heard yet, else at most once per REACHABILITY_RECHECK_INTERVAL.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_scheduled.empty()) {
            return;
        }
        const bool firstDelivery = std::any_of(g_scheduled.begin(), g_scheduled.end(),
                                               [](const ReachabilityTarget* pTarget) { return !pTarget->m_delivered; });
        const auto now = std::chrono::steady_clock::now();
        if (!firstDelivery && now - g_lastRead < REACHABILITY_RECHECK_INTERVAL) {
            return;
        }
        g_lastRead = now;
    }
    const uint32_t flags = ReadFlags();
    vmk::vector<ReachabilityTarget*> due;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (ReachabilityTarget* pTarget : g_scheduled) {
            if (!pTarget->m_delivered || pTarget->m_lastFlags != flags) {
                pTarget->m_delivered = true;
                pTarget->m_lastFlags = flags;
                due.push_back(pTarget);
            }
        }
    }
    // Callbacks run outside the lock, as they may schedule or release
    // targets; a target released by an earlier callback is skipped.
    for (ReachabilityTarget* pTarget : due) {
        ReachabilityCallback callback = nullptr;
        void* pInfo = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (std::find(g_scheduled.begin(), g_scheduled.end(), pTarget) == g_scheduled.end()) {
                continue;
            }
            callback = pTarget->m_callback;
            pInfo = pTarget->m_pInfo;
        }
        if (callback != nullptr) {
            callback(pTarget, flags, pInfo);
        }
    }
}

} // namespace zun::platform
