#include "QuorlMobileLib/net/ReachabilityWrapper.h"

#include "platform/uikit/app/NotificationCenter.h"

#include <utility>

namespace zun {

ReachabilityWrapper::ReachabilityWrapper()
{
    platform::NotificationCenter::Default().AddObserver(
        this, NetworkReachabilityMonitor::CHANGED_NOTIFICATION,
        [this](const platform::Notification& notification) { reachabilityChanged(notification); });
    m_reachability = NetworkReachabilityMonitor::reachabilityForInternetConnection();
    if (m_reachability) {
        m_reachability->startNotifier();
    }
}

ReachabilityWrapper::~ReachabilityWrapper()
{
    platform::NotificationCenter::Default().RemoveObserver(this);
    m_reachability.reset();
}

void ReachabilityWrapper::isConnectionAvailable(std::function<void(bool)> callback)
{
    m_reachabilityChanged = std::move(callback);
    if (m_reachability) {
        updateInterfaceWithReachability(*m_reachability);
    }
}

void ReachabilityWrapper::reachabilityChanged(const platform::Notification& notification)
{
    if (const auto* pMonitor = static_cast<const NetworkReachabilityMonitor*>(notification.m_pObject)) {
        updateInterfaceWithReachability(*pMonitor);
    }
}

void ReachabilityWrapper::updateInterfaceWithReachability(const NetworkReachabilityMonitor& monitor)
{
    if (!m_reachabilityChanged) {
        return;
    }
    const std::function<void(bool)> callback = m_reachabilityChanged;
    switch (monitor.currentReachabilityStatus()) {
    case NetworkStatus::NOT_REACHABLE:
        callback(false);
        break;
    case NetworkStatus::REACHABLE_VIA_WIFI:
    case NetworkStatus::REACHABLE_VIA_WWAN:
        callback(true);
        break;
    }
}

} // namespace zun
