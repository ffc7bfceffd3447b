#pragma once
// What the analytics and attribution client stand-ins were given, in one
// order across both, so that tests see which service heard an event first.
// Any thread.

#include "libs/vmk/Containers.h"

#include <json/value.h>

#include <mutex>
#include <string_view>

namespace zun::platform {

struct ServiceEvent {
    // "analytics" or "attribution".
    vmk::string m_service;
    vmk::string m_name;
    // Null when the event came without parameters.
    Json::Value m_params;
};

class ServiceEventLog {
public:
    static constexpr std::string_view ANALYTICS = "analytics";
    static constexpr std::string_view ATTRIBUTION = "attribution";

    static ServiceEventLog& Shared();

    void Record(std::string_view service, std::string_view name, const Json::Value& params);
    vmk::vector<ServiceEvent> GetEvents() const;
    // "service:name" for each event, the form most tests compare.
    vmk::vector<vmk::string> GetEventNames() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    vmk::vector<ServiceEvent> m_events;
};

} // namespace zun::platform
