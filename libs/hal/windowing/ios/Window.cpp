#include "libs/hal/windowing/ios/Window.h"

#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "libs/hal/windowing/ios/WindowBacking.h"
#include "libs/vmk/Assert.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/ApplicationDelegate.h"
#include "platform/uikit/app/NativeWindow.h"

#include <algorithm>
#include <cmath>

namespace zun {

Window::Window(BaseApp& application, const AppInitParams& params, const WindowDesc& desc)
    : m_pApplication(&application)
    , m_desc(desc)
{
    const float scale = params.m_Scale;
    ZUN_ASSERT(scale > 0.0f);
    // roundf rounds halves away from zero.
    m_width = std::roundf(static_cast<float>(desc.m_Width) * scale);
    m_height = std::roundf(static_cast<float>(desc.m_Height) * scale);

    m_nativeWindow = vmk::make_shared<platform::NativeWindow>(
        platform::Rect{platform::Point{}, platform::Size{m_width, m_height}});
    m_nativeWindow->SetContentScaleFactor(1.0f / scale);
    m_viewController = vmk::make_shared<WindowBacking>(this);
    m_nativeWindow->SetRootViewController(m_viewController);
    m_nativeWindow->SetCloseRequestHandler([this] { return quit.Raise(); });

    platform::ApplicationDelegate* pDelegate = platform::Application::Shared().GetDelegate();
    if (pDelegate != nullptr) {
        pDelegate->SetWindow(m_nativeWindow);
        pDelegate->GetWindow()->MakeKeyAndVisible();
    } else {
        m_nativeWindow->MakeKeyAndVisible();
    }
}

Window::~Window()
{
    // The platform window may outlive this object (the delegate holds it):
    // nothing of it may call back here.
    m_nativeWindow->SetCloseRequestHandler(nullptr);
    m_nativeWindow->SetRootViewController(nullptr);
    m_viewController->ForgetWindow();
}

void Window::SetView(const vmk::shared_ptr<OpenGLView>& view)
{
    m_view = view;
    m_viewController->SetView((*m_view).GetBacking());
}

bool Window::SetSize(float width, float height)
{
    m_width = width;
    m_height = height;
    m_desc.m_Width = static_cast<uint32_t>(std::roundf(width));
    m_desc.m_Height = static_cast<uint32_t>(std::roundf(height));
    return resize.Raise(width, height);
}

void Window::SetMinimumSize(int32_t width, int32_t height)
{
    m_desc.m_MinWidth = width;
    m_desc.m_MinHeight = height;
    if (m_width >= static_cast<float>(width) && m_height >= static_cast<float>(height)) {
        return;
    }
    SetSize(std::max(m_width, static_cast<float>(width)), std::max(m_height, static_cast<float>(height)));
}

void Window::GetSafeAreaInsets(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    const platform::EdgeInsets insets = m_nativeWindow->GetSafeAreaInsets();
    const float scale = static_cast<float>(m_nativeWindow->GetContentScaleFactor());
    const auto toPixels = [scale](double inset) {
        return static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(inset)) * scale);
    };
    left = toPixels(insets.left);
    top = toPixels(insets.top);
    right = toPixels(insets.right);
    bottom = toPixels(insets.bottom);
}

bool Window::IsFullscreen() const
{
    const OpenGLView& view = *m_view;
    (void)view;
    return false;
}

void Window::SetTitle(const char*) {}
void Window::SetTopmost(uint8_t) {}

} // namespace zun
