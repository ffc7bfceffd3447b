#pragma once
// The render device the GL benchmarks draw through: an offscreen window of
// the headless video driver, a GL view on it, the device with its main
// context made and locked to the calling thread. A benchmark keeps one as
// its first member, so that whatever it makes in the context (programs,
// textures, caches) is released before the context goes.

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/system/DeviceInfo.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <cstdlib>

namespace zun::bench_support {

class OffscreenRenderDevice {
public:
    OffscreenRenderDevice(uint32_t width, uint32_t height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!DeviceInfo::Exists()) {
            DeviceInfo::Create();
        }
        m_states = vmk::make_unique<CommonRenderStates>();
        WindowDesc windowDesc;
        windowDesc.m_Width = width;
        windowDesc.m_Height = height;
        m_window = vmk::make_unique<Window>(m_app, AppInitParams(), windowDesc);
        m_view = vmk::make_shared<OpenGLView>(m_window.get(), nullptr, 0.0f, 0.0f, float(width), float(height));
        m_window->SetView(m_view);
        m_device = vmk::make_unique<RenderDevice>();
        m_desc.m_DeferredContext = false;
        m_view->UpdateDrawableSize(m_desc);
        m_ready = m_device->CreateRenderContexts(m_desc);
        if (m_ready) {
            Context().Lock();
        }
    }
    ~OffscreenRenderDevice()
    {
        if (m_ready) {
            Context().Unlock();
        }
        m_device = nullptr;
        m_window = nullptr;
        m_view = nullptr;
        m_states = nullptr;
    }
    OffscreenRenderDevice(const OffscreenRenderDevice&) = delete;
    OffscreenRenderDevice& operator=(const OffscreenRenderDevice&) = delete;

    // The contexts were made (and the main one locked): GL calls may follow.
    bool IsReady() const { return m_ready; }
    RenderDevice& Device() { return *m_device; }
    RenderContext& Context() { return *m_device->GetRenderThreadRenderContext(); }
    // The drawable's size as the view gave it.
    uint32_t Width() const { return m_desc.m_Width; }
    uint32_t Height() const { return m_desc.m_Height; }

private:
    class IdleApp final : public BaseApp {
    public:
        void Update() override {}
    };

    IdleApp m_app;
    vmk::unique_ptr<CommonRenderStates> m_states;
    vmk::unique_ptr<Window> m_window;
    vmk::shared_ptr<OpenGLView> m_view;
    vmk::unique_ptr<RenderDevice> m_device;
    RenderContextDesc m_desc;
    bool m_ready = false;
};

} // namespace zun::bench_support
