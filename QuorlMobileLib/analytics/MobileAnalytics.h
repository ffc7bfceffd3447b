#pragma once
// The library's wrapper over the analytics service's client: one
// process-wide object that switches collection on and sends named events
// with optional parameters. Any thread.

#include <json/value.h>

#include <string_view>

namespace zun {

class MobileAnalytics {
public:
    // Created exactly once, also under concurrent first calls; creating it
    // configures the services' default application when nothing has.
    static MobileAnalytics& sharedAnalytics();

    void registerForAnalytics();
    // `params` null: the name alone.
    void sendEvent(std::string_view name, const Json::Value& params = Json::Value());

private:
    MobileAnalytics();
};

} // namespace zun
