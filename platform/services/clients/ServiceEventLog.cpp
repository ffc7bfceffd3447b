#include "platform/services/clients/ServiceEventLog.h"

namespace zun::platform {

ServiceEventLog& ServiceEventLog::Shared()
{
    static ServiceEventLog s_log;
    return s_log;
}

void ServiceEventLog::Record(std::string_view service, std::string_view name, const Json::Value& params)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(ServiceEvent{vmk::string(service), vmk::string(name), params});
}

vmk::vector<ServiceEvent> ServiceEventLog::GetEvents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

vmk::vector<vmk::string> ServiceEventLog::GetEventNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    vmk::vector<vmk::string> names;
    for (const ServiceEvent& event : m_events) {
        names.push_back(event.m_service + ":" + event.m_name);
    }
    return names;
}

void ServiceEventLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

} // namespace zun::platform
