#pragma once
// Stand-in for the default application of the analytics and push-messaging
// clients, which share one configuration per process, read from the
// application's own settings resource. Any thread.

#include <cstdint>

namespace zun::platform {

class ServiceDefaultApp {
public:
    // Configures it unless that was done; true when this call did.
    static bool ConfigureIfNeeded();
    static bool IsConfigured();
    static uint32_t GetConfigureCount();
    static void Reset();
};

} // namespace zun::platform
