#include "libs/tidemark/apphost/AppHost.h"

#include <atomic>

namespace zun::tidemark {

namespace {

std::atomic<AppHost*> g_pAppHost{nullptr};

} // namespace

AppHost* GetAppHost()
{
    return g_pAppHost.load(std::memory_order_acquire);
}

void SetAppHost(AppHost* pHost)
{
    g_pAppHost.store(pHost, std::memory_order_release);
}

} // namespace zun::tidemark
