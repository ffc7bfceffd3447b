#include "platform/services/clients/AnalyticsClient.h"

#include "platform/services/clients/ServiceEventLog.h"

namespace zun::platform {

AnalyticsClient& AnalyticsClient::Shared()
{
    static AnalyticsClient s_client;
    return s_client;
}

void AnalyticsClient::LogEvent(std::string_view name, const Json::Value& params)
{
    ServiceEventLog::Shared().Record(ServiceEventLog::ANALYTICS, name, params);
}

} // namespace zun::platform
