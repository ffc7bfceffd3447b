#pragma once
// An application object, its input hub and a window of a given size in the
// window's units at a given pixel scale, over the headless video driver.

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "platform/uikit/app/Application.h"

#include <cmath>

namespace zun::testing_windowing {

class TestApp final : public BaseApp {
public:
    void Update() override {}
};

inline AppInitParams ParamsForScale(float pixelsPerUnit)
{
    AppInitParams params;
    params.m_Scale = 1.0f / pixelsPerUnit;
    return params;
}

inline WindowDesc DescOf(uint32_t width, uint32_t height)
{
    WindowDesc desc;
    desc.m_Width = width;
    desc.m_Height = height;
    return desc;
}

// A window of `width` x `height` units showing an OpenGLView whose touches
// and keys reach `m_input` through `m_hal`.
class WindowWithView {
public:
    WindowWithView(float width, float height, float pixelsPerUnit, bool withInput = true)
    {
        m_hal.AddInputBase(m_input);
        const auto pixels = [pixelsPerUnit](float units) {
            return static_cast<uint32_t>(std::lround(units * pixelsPerUnit));
        };
        m_window = vmk::make_unique<Window>(m_app, ParamsForScale(pixelsPerUnit),
                                            DescOf(pixels(width), pixels(height)));
        m_view = vmk::make_shared<OpenGLView>(m_window.get(), withInput ? &m_hal : nullptr, 0.0f, 0.0f,
                                              m_window->GetWidth(), m_window->GetHeight());
        m_window->SetView(m_view);
    }
    ~WindowWithView()
    {
        m_hal.ReleaseAll();
        m_window.reset();
        m_view.reset();
    }

    // Delivers what the synthetic events queued.
    static void Deliver() { platform::Application::Shared().RunOnce(0); }

    TestApp m_app;
    InputHAL m_hal;
    InputBase m_input;
    vmk::unique_ptr<Window> m_window;
    vmk::shared_ptr<OpenGLView> m_view;
};

} // namespace zun::testing_windowing
