#pragma once
// The store screen's connectivity check: a monitor of the internet route
// that reports to one stored callback whether a connection is available,
// once when asked and again on every change of the route for as long as the
// wrapper lives. Main thread.

#include "QuorlMobileLib/net/NetworkReachabilityMonitor.h"

#include <functional>
#include <memory>

namespace zun {

namespace platform {
struct Notification;
}

class ReachabilityWrapper {
public:
    // Observes the monitors' change notification (from any monitor) and
    // starts the internet route's monitor.
    ReachabilityWrapper();
    ~ReachabilityWrapper();
    ReachabilityWrapper(const ReachabilityWrapper&) = delete;
    ReachabilityWrapper& operator=(const ReachabilityWrapper&) = delete;

    // Keeps the callback (replacing an earlier one) and reports the state
    // now.
    void isConnectionAvailable(std::function<void(bool)> callback);
    // Reports the state of the notification's monitor.
    void reachabilityChanged(const platform::Notification& notification);
    // Not reachable: false; over Wi-Fi or the cellular network: true;
    // nothing without a stored callback.
    void updateInterfaceWithReachability(const NetworkReachabilityMonitor& monitor);

private:
    std::unique_ptr<NetworkReachabilityMonitor> m_reachability;
    std::function<void(bool)> m_reachabilityChanged;
};

} // namespace zun
