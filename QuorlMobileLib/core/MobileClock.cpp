#include "QuorlMobileLib/core/MobileClock.h"

#include <atomic>
#include <chrono>

namespace zun {

namespace {

double SystemSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::atomic<MobileClock::Source> g_clockSource{nullptr};

} // namespace

double MobileClock::Now()
{
    const Source source = g_clockSource.load(std::memory_order_acquire);
    return source != nullptr ? source() : SystemSeconds();
}

MobileClock::Source MobileClock::SetSource(Source source)
{
    return g_clockSource.exchange(source, std::memory_order_acq_rel);
}

} // namespace zun
