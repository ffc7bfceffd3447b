#pragma once
// The application class that owns a window and its GL view, creates the
// render device's contexts and turns each display-link call into one frame:
// drain the main-thread tasks, run the fixed-step updates that are due
// (MainLoopFrameTimer), render and present. Abstract: a derived class
// supplies FixedUpdate and Render (the client application).
//
// Lifetime: constructed (the DeviceInfo and RenderDevice singletons made
// when absent) -> MainInit (window, view, contexts, shared render states,
// built-in shaders, Init; the main thread's context stays locked until the
// first frame) -> one MainUpdate per display frame -> MainShutdown
// (contexts, shaders, state caches and device gone) -> MainWindowShutdown
// (the window gone) -> destruction. Everything runs on the main thread.

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/graphicsapp/MainLoopFrameTimer.h"
#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/windowing/WindowDesc.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace zun {

class CommonRenderStates;
class RenderStateCaches;
struct RenderContextDesc;

class GraphicsApp : public BaseApp, public DeviceCallback {
public:
    GraphicsApp();
    ~GraphicsApp() override;

    void MainWindowInit(const AppInitParams& params) override;
    void MainWindowShutdown() override;
    bool MainInit(const AppInitParams& params) override;
    void MainShutdown() override;
    void MainUpdate(float deltaSeconds) override;
    void ResetFrameStats() override;
    Window* GetWindow() override { return m_Window.get(); }
    void SetWindow(vmk::unique_ptr<Window>&& window) override;
    vmk::shared_ptr<OpenGLView> GetView() override { return m_View; }
    void SetView(const vmk::shared_ptr<OpenGLView>& view) override;
    void SetInitParams(const AppInitParams& params) override;
    void SetUpdateContinueCallback(std::function<bool()> callback) override;
    void SetExtraFramesRequested(bool requested) override { m_Timer.SetExtraFramesRequested(requested); }
    bool GetExtraFramesRequested() const override { return m_Timer.GetExtraFramesRequested(); }
    void SetInDisplayLinkFrame(bool inFrame) override { m_InDisplayLinkFrame = inFrame; }
    bool GetInDisplayLinkFrame() const override { return m_InDisplayLinkFrame; }
    // The frame loop never calls it.
    void Update() override;

    virtual bool IsInFixedUpdate() const { return m_InFixedUpdate; }
    virtual void HandlePlatformData(const void* pPlatformObject);
    virtual void FixedUpdate(bool last) = 0;
    virtual void Render(float deltaSeconds) = 0;
    virtual void ConfigureRenderDevice(RenderContextDesc& desc);
    virtual void RequestQuit();
    virtual void LateInit();

    // Gives the window the description's title and pixel size (which raises
    // the window's resize event).
    void ApplyWindowDescription();
    // A window with a view that reports itself active.
    bool HasActiveWindow() const;
    void RequestContextReset() { m_ContextResetRequested = true; }

    MainLoopFrameTimer& GetTimer() { return m_Timer; }
    const MainLoopFrameTimer& GetTimer() const { return m_Timer; }
    const WindowDesc& GetWindowDesc() const { return m_WindowDesc; }
    // The game client's window description: kept, and its size applied to
    // the window when one exists. Before the window exists its size is not
    // taken: the window is made at the screen's size, which it fills on
    // this platform.
    void SetWindowDesc(const WindowDesc& desc);
    uint32_t GetFrameRateCap() const { return m_FrameRateCap; }
    uint32_t GetFrameRateCapInactive() const { return m_FrameRateCapInactive; }
    void SetFrameRateCaps(uint32_t active, uint32_t inactive)
    {
        m_FrameRateCap = active;
        m_FrameRateCapInactive = inactive;
    }
    bool IsFirstFrameDone() const { return m_FirstFrameDone; }
    // Main thread: queued for the next frame that renders.
    void PostRenderTask(MainThreadTask task);

    // The view-size check of every rendering frame: the view's size in
    // points over the start-up scale, rounded; a change goes to the window
    // description and the main render context.
    void CheckViewSize();

protected:
    // The fixed updates of one frame; stops early when the update-continue
    // callable says so (the rest stay due) or, with `untilRenderingEnabled`,
    // as soon as rendering is enabled.
    void RunFixedUpdates(uint32_t count, bool untilRenderingEnabled);
    // From Render: the frame drew nothing new, so the frame presented last
    // stays on the window (this frame presents nothing).
    void KeepShownFrame() { m_keepShownFrame = true; }
    // In Render: the window system lost the window's contents since the
    // last frame (it was exposed), so the frame must be drawn whole.
    bool IsWindowDamaged() const { return m_windowDamaged; }

private:
    void RunRenderTasks();

    bool m_ContextResetRequested = false;
    MainLoopFrameTimer m_Timer;
    uint32_t m_FrameRateCap = 0;
    uint32_t m_FrameRateCapInactive = 0;
    vmk::unique_ptr<Window> m_Window;
    vmk::shared_ptr<OpenGLView> m_View;
    WindowDesc m_WindowDesc;
    bool m_FirstFrameDone = false;
    bool m_InDisplayLinkFrame = true;
    bool m_InFixedUpdate = false;
    bool m_keepShownFrame = false;
    bool m_windowDamaged = false;
    std::function<bool()> m_UpdateContinue;
    std::mutex m_renderTaskMutex;
    MainThreadTaskList m_renderTasks;
    vmk::unique_ptr<RenderStateCaches> m_stateCaches;
    vmk::unique_ptr<CommonRenderStates> m_commonStates;
    bool m_ownsShaderLibrary = false;
    // Subscribed to the window's quit event.
    std::function<bool()> m_quitCallback;
};

} // namespace zun
