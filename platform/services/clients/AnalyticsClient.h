#pragma once
// Stand-in for the analytics service's client: a collection switch and
// named events with optional parameters, recorded in the shared service
// event log instead of being sent. Any thread.

#include <json/value.h>

#include <atomic>
#include <string_view>

namespace zun::platform {

class AnalyticsClient {
public:
    static AnalyticsClient& Shared();

    void SetCollectionEnabled(bool enabled) { m_collectionEnabled = enabled; }
    bool IsCollectionEnabled() const { return m_collectionEnabled; }
    // `params` null: the event alone.
    void LogEvent(std::string_view name, const Json::Value& params);

private:
    std::atomic<bool> m_collectionEnabled{false};
};

} // namespace zun::platform
