#include "QuorlMobileLib/analytics/MobileAnalytics.h"

#include "platform/services/clients/AnalyticsClient.h"
#include "platform/services/clients/ServiceDefaultApp.h"

namespace zun {

MobileAnalytics& MobileAnalytics::sharedAnalytics()
{
    static MobileAnalytics s_analytics;
    return s_analytics;
}

MobileAnalytics::MobileAnalytics()
{
    platform::ServiceDefaultApp::ConfigureIfNeeded();
}

void MobileAnalytics::registerForAnalytics()
{
    platform::AnalyticsClient::Shared().SetCollectionEnabled(true);
}

void MobileAnalytics::sendEvent(std::string_view name, const Json::Value& params)
{
    platform::AnalyticsClient::Shared().LogEvent(name, params);
}

} // namespace zun
