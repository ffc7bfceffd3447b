#pragma once
// A network-reachability monitor over the platform's reachability target:
// it classifies the route as not reachable, reachable over Wi-Fi or over the
// cellular network, and once started it posts CHANGED_NOTIFICATION (with
// itself as the object) on the default notification centre whenever the
// route's flags change. Main thread.

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun {

namespace platform {
struct ReachabilityTarget;
}

enum class NetworkStatus : int32_t {
    NOT_REACHABLE = 0,
    REACHABLE_VIA_WIFI = 1,
    REACHABLE_VIA_WWAN = 2,
};

class NetworkReachabilityMonitor {
public:
    static constexpr std::string_view CHANGED_NOTIFICATION = "kNetworkReachabilityChangedNotification";

    // The route to the internet at large (the IPv4 zero address).
    static std::unique_ptr<NetworkReachabilityMonitor> reachabilityForInternetConnection();
    ~NetworkReachabilityMonitor();
    NetworkReachabilityMonitor(const NetworkReachabilityMonitor&) = delete;
    NetworkReachabilityMonitor& operator=(const NetworkReachabilityMonitor&) = delete;

    // Change notifications from the main run loop's turns.
    bool startNotifier();
    void stopNotifier();
    NetworkStatus currentReachabilityStatus() const;

    // Not reachable without the reachable flag; over the cellular network
    // with its flag; over Wi-Fi when no connection is required, or when one
    // is made on demand or on traffic without the person's intervention;
    // otherwise not reachable.
    static NetworkStatus StatusForFlags(uint32_t flags);

private:
    explicit NetworkReachabilityMonitor(platform::ReachabilityTarget* pTarget) : m_pTarget(pTarget) {}
    static void Changed(platform::ReachabilityTarget* pTarget, uint32_t flags, void* pInfo);

    platform::ReachabilityTarget* m_pTarget;
    bool m_notifying = false;
};

} // namespace zun
