#include "libs/hal/network/connectivity/Connectivity.h"

#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallString.h"
#include "platform/systemconfiguration/reachability/Reachability.h"

#include <atomic>
#include <mutex>

namespace zun {

namespace {

// Written by the callback on the main thread, read from any thread.
std::atomic<int32_t> g_state{Connectivity::NOT_REACHABLE};

std::mutex g_mutex;
platform::ReachabilityTarget* g_pTarget = nullptr;
vmk::SmallString<63> g_webDomain(Connectivity::DEFAULT_WEB_DOMAIN);

void OnReachabilityChanged(platform::ReachabilityTarget*, uint32_t flags, void*)
{
    g_state.store(Connectivity::StateFromFlags(flags), std::memory_order_release);
}

} // namespace

bool Connectivity::IsWifiReachable()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_pTarget == nullptr) {
            g_pTarget = platform::CreateReachabilityWithName(g_webDomain.c_str());
            if (!platform::SetReachabilityCallback(g_pTarget, &OnReachabilityChanged, nullptr)) {
                ZUN_FAIL("Failed to setup reachability call back?");
            }
            platform::ScheduleReachabilityWithMainRunLoop(g_pTarget);
        }
    }
    return GetState() == REACHABLE_NOT_CELLULAR;
}

int32_t Connectivity::GetState()
{
    return g_state.load(std::memory_order_acquire);
}

int32_t Connectivity::StateFromFlags(uint32_t flags)
{
    if ((flags & platform::REACHABILITY_REACHABLE) == 0) {
        return NOT_REACHABLE;
    }
    if ((flags & platform::REACHABILITY_IS_WWAN) != 0) {
        return REACHABLE_CELLULAR;
    }
    return REACHABLE_NOT_CELLULAR;
}

void Connectivity::SetWebDomain(const char* domain)
{
    // An empty name could not be watched; the one in place stays.
    if (domain == nullptr || domain[0] == '\0') {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_webDomain = domain;
}

vmk::SmallString<63> Connectivity::GetWebDomain()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_webDomain;
}

} // namespace zun
