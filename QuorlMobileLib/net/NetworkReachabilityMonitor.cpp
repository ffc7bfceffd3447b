#include "QuorlMobileLib/net/NetworkReachabilityMonitor.h"

#include "platform/systemconfiguration/reachability/Reachability.h"
#include "platform/uikit/app/NotificationCenter.h"

namespace zun {

std::unique_ptr<NetworkReachabilityMonitor> NetworkReachabilityMonitor::reachabilityForInternetConnection()
{
    platform::ReachabilityTarget* pTarget = platform::CreateReachabilityWithName("0.0.0.0");
    if (pTarget == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<NetworkReachabilityMonitor>(new NetworkReachabilityMonitor(pTarget));
}

NetworkReachabilityMonitor::~NetworkReachabilityMonitor()
{
    stopNotifier();
    platform::ReleaseReachability(m_pTarget);
}

bool NetworkReachabilityMonitor::startNotifier()
{
    if (m_notifying) {
        return true;
    }
    m_notifying = platform::SetReachabilityCallback(m_pTarget, &NetworkReachabilityMonitor::Changed, this) &&
                  platform::ScheduleReachabilityWithMainRunLoop(m_pTarget);
    return m_notifying;
}

void NetworkReachabilityMonitor::stopNotifier()
{
    if (m_notifying) {
        platform::UnscheduleReachability(m_pTarget);
        platform::SetReachabilityCallback(m_pTarget, nullptr, nullptr);
        m_notifying = false;
    }
}

NetworkStatus NetworkReachabilityMonitor::currentReachabilityStatus() const
{
    uint32_t flags = 0;
    if (!platform::GetReachabilityFlags(m_pTarget, &flags)) {
        return NetworkStatus::NOT_REACHABLE;
    }
    return StatusForFlags(flags);
}

NetworkStatus NetworkReachabilityMonitor::StatusForFlags(uint32_t flags)
{
    if ((flags & platform::REACHABILITY_REACHABLE) == 0) {
        return NetworkStatus::NOT_REACHABLE;
    }
    if ((flags & platform::REACHABILITY_IS_WWAN) != 0) {
        return NetworkStatus::REACHABLE_VIA_WWAN;
    }
    if ((flags & platform::REACHABILITY_CONNECTION_REQUIRED) == 0) {
        return NetworkStatus::REACHABLE_VIA_WIFI;
    }
    const bool automatic =
        (flags & (platform::REACHABILITY_CONNECTION_ON_DEMAND | platform::REACHABILITY_CONNECTION_ON_TRAFFIC)) != 0;
    if (automatic && (flags & platform::REACHABILITY_INTERVENTION_REQUIRED) == 0) {
        return NetworkStatus::REACHABLE_VIA_WIFI;
    }
    return NetworkStatus::NOT_REACHABLE;
}

void NetworkReachabilityMonitor::Changed(platform::ReachabilityTarget*, uint32_t, void* pInfo)
{
    platform::Notification notification;
    notification.m_name = CHANGED_NOTIFICATION;
    notification.m_pObject = pInfo;
    platform::NotificationCenter::Default().Post(notification);
}

} // namespace zun
