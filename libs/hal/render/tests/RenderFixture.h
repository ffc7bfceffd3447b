#pragma once
// A render device with its main context on a window of the headless video
// driver, every error the driver reports failing the test. The backend's
// tests add the GL call recorder (OGL/tests/GLTestSupport.h).

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderDriverMessages.h"
#include "libs/hal/render/RenderLog.h"
#include "libs/hal/system/DeviceInfo.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "tests/support/WarningRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace zun::render_testing {

class TestApp final : public BaseApp {
public:
    void Update() override {}
};

// The render layer's warnings, collected while it lives.
using RenderWarningsRecorder = testsupport::WarningRecorder<g_renderWarnings>;

inline void FailOnDriverError(const char* message)
{
    ADD_FAILURE() << "GL error: " << message;
}

// A 64 x 32 unit window at `scale` pixels per unit showing a GL view, and
// the render device drawing into it.
class RenderFixture {
public:
    explicit RenderFixture(float scale = 1.0f, bool createContexts = true)
    {
        if (!DeviceInfo::Exists()) {
            DeviceInfo::Create();
        }
        SetRenderDriverErrorHandler(&FailOnDriverError);
        m_states = vmk::make_unique<CommonRenderStates>();
        AppInitParams params;
        params.m_Scale = 1.0f / scale;
        WindowDesc windowDesc;
        windowDesc.m_Width = static_cast<uint32_t>(64.0f * scale);
        windowDesc.m_Height = static_cast<uint32_t>(32.0f * scale);
        m_window = vmk::make_unique<Window>(m_app, params, windowDesc);
        m_view = vmk::make_shared<OpenGLView>(m_window.get(), nullptr, 0.0f, 0.0f, m_window->GetWidth(),
                                              m_window->GetHeight());
        m_window->SetView(m_view);
        m_device = vmk::make_unique<RenderDevice>();
        m_desc.m_DeferredContext = false;
        m_view->UpdateDrawableSize(m_desc);
        if (createContexts) {
            m_initialised = m_device->CreateRenderContexts(m_desc);
        }
    }
    ~RenderFixture()
    {
        m_device = nullptr;
        m_window = nullptr;
        m_view = nullptr;
        m_states = nullptr;
        SetRenderDriverErrorHandler(nullptr);
    }

    RenderContext& Context() { return *m_device->GetRenderThreadRenderContext(); }
    // The backend's tests include its header to use it.
    ImmediateRenderContext& Immediate() { return Context().GetImmediateContext(); }

    TestApp m_app;
    vmk::unique_ptr<CommonRenderStates> m_states;
    vmk::unique_ptr<Window> m_window;
    vmk::shared_ptr<OpenGLView> m_view;
    vmk::unique_ptr<RenderDevice> m_device;
    RenderContextDesc m_desc;
    bool m_initialised = false;
};

// One pixel of the current context's bound framebuffer.
inline std::array<uint8_t, 4> ReadPixel(int32_t x, int32_t y)
{
    std::array<uint8_t, 4> pixel{};
    RenderDevice::Instance().GetCurrentThreadRenderContext()->ReadPixels(x, y, 1, 1, pixel.data());
    return pixel;
}

} // namespace zun::render_testing
