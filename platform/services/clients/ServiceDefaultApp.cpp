#include "platform/services/clients/ServiceDefaultApp.h"

#include <atomic>

namespace zun::platform {

namespace {

std::atomic<bool> g_defaultAppConfigured{false};
std::atomic<uint32_t> g_defaultAppConfigureCount{0};

} // namespace

bool ServiceDefaultApp::ConfigureIfNeeded()
{
    bool expected = false;
    if (!g_defaultAppConfigured.compare_exchange_strong(expected, true)) {
        return false;
    }
    g_defaultAppConfigureCount.fetch_add(1);
    return true;
}

bool ServiceDefaultApp::IsConfigured()
{
    return g_defaultAppConfigured.load();
}

uint32_t ServiceDefaultApp::GetConfigureCount()
{
    return g_defaultAppConfigureCount.load();
}

void ServiceDefaultApp::Reset()
{
    g_defaultAppConfigured = false;
    g_defaultAppConfigureCount = 0;
}

} // namespace zun::platform
