#include "platform/uikit/app/DisplayLink.h"

#include "libs/vmk/Assert.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/Screen.h"

#include <algorithm>

namespace zun::platform {

DisplayLink::DisplayLink(Target target) : m_target(std::move(target))
{
    ZUN_ASSERT(m_target);
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::AddToRunLoop()
{
    if (m_inRunLoop) {
        return;
    }
    m_inRunLoop = true;
    m_nextFireNs = Application::NowNs();
    Application::Shared().AddDisplayLink(*this);
}

void DisplayLink::Invalidate()
{
    if (!m_inRunLoop) {
        return;
    }
    m_inRunLoop = false;
    Application::Shared().RemoveDisplayLink(*this);
}

void DisplayLink::SetPreferredFramesPerSecond(int32_t framesPerSecond)
{
    m_preferredFramesPerSecond = std::max(framesPerSecond, 0);
}

int64_t DisplayLink::GetPeriodNs() const
{
    const int32_t maximum = Screen::Main().GetMaximumFramesPerSecond();
    const int32_t rate = m_preferredFramesPerSecond > 0 ? std::min(m_preferredFramesPerSecond, maximum) : maximum;
    return 1000000000LL / std::max(rate, 1);
}

void DisplayLink::Fire(int64_t nowNs)
{
    const int64_t period = GetPeriodNs();
    m_timestampNs = nowNs;
    m_nextFireNs += period;
    if (m_nextFireNs <= nowNs) {
        m_nextFireNs = nowNs + period;
    }
    // The target may invalidate or destroy the link: nothing of it is used
    // after the call.
    const Target target = m_target;
    target(*this);
}

} // namespace zun::platform
