#include "libs/hal/windowing/ios/WindowBacking.h"

#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/Assert.h"

namespace zun {

void WindowBacking::ViewSafeAreaInsetsDidChange()
{
    platform::ViewController::ViewSafeAreaInsetsDidChange();
    ZUN_ASSERT(m_window);
    if (const std::function<void()>& callback = m_window->GetSafeAreaCallback()) {
        callback();
    }
}

} // namespace zun
