#pragma once
// Stand-in for the platform's network reachability watcher. A target names
// a host; once scheduled on the main run loop its callback receives the
// reachability flags on the main thread, first on the run loop's next turn
// and then whenever they change.
//
// Linux has no cellular interfaces to tell apart, and resolving the name on
// the main thread could block it, so the flags describe the machine's
// interfaces (getifaddrs): reachable when one that is not loopback is up and
// running with an address beyond link-local. REACHABILITY_IS_WWAN is never
// set here unless a test sets the flags (SetReachabilityFlagsOverride).

#include <chrono>
#include <cstdint>

struct ifaddrs;

namespace zun::platform {

// The platform's flag values.
constexpr uint32_t REACHABILITY_TRANSIENT_CONNECTION = 0x1;
constexpr uint32_t REACHABILITY_REACHABLE = 0x2;
constexpr uint32_t REACHABILITY_CONNECTION_REQUIRED = 0x4;
constexpr uint32_t REACHABILITY_CONNECTION_ON_TRAFFIC = 0x8;
constexpr uint32_t REACHABILITY_INTERVENTION_REQUIRED = 0x10;
constexpr uint32_t REACHABILITY_CONNECTION_ON_DEMAND = 0x20;
constexpr uint32_t REACHABILITY_IS_WWAN = 0x40000;

struct ReachabilityTarget;
using ReachabilityCallback = void (*)(ReachabilityTarget* pTarget, uint32_t flags, void* pInfo);

// Null for a null or empty name.
ReachabilityTarget* CreateReachabilityWithName(const char* nodeName);
// Stops deliveries and frees the target.
void ReleaseReachability(ReachabilityTarget* pTarget);
// Replaces the callback (null removes it). False for a null target.
bool SetReachabilityCallback(ReachabilityTarget* pTarget, ReachabilityCallback callback, void* pInfo);
// Adds the target to the main run loop's watch list; false for a null target.
bool ScheduleReachabilityWithMainRunLoop(ReachabilityTarget* pTarget);
bool UnscheduleReachability(ReachabilityTarget* pTarget);
// The flags now, without waiting for the run loop. False for a null target.
bool GetReachabilityFlags(const ReachabilityTarget* pTarget, uint32_t* pFlags);

// How often a run-loop turn looks at the interfaces again.
constexpr std::chrono::milliseconds REACHABILITY_RECHECK_INTERVAL{1000};

// One turn of the main run loop's reachability source, on the main thread:
// reads the interfaces once and calls the callback of every scheduled target
// whose flags differ from the last ones it was given (every target on its
// first turn). The application's run loop calls it on every turn; it reads
// the interfaces only when a target has not heard yet or the recheck
// interval has passed.
void RunReachabilitySource();

// Tests: every target reports these flags instead of the interfaces' until
// the override is cleared (null). A change reaches the scheduled targets on
// the next turn of the source.
void SetReachabilityFlagsOverride(const uint32_t* pFlags);

// The flags that an interface list gives.
uint32_t ReachabilityFlagsFromInterfaces(const ifaddrs* pInterfaces);

} // namespace zun::platform
