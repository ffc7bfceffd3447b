#pragma once
// The application's window: a platform window sized from the window
// description and the start-up scale, with the root view controller
// (WindowBacking) that holds the GL view. Sizes here are in the units the
// description's pixels become after the start-up scale (the platform
// window's points); the platform window's content scale factor turns them
// back into drawable pixels. Main thread only.

#include "libs/hal/input/Event.h"
#include "libs/hal/windowing/WindowDesc.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>

namespace zun {

namespace platform {
class NativeWindow;
}

class BaseApp;
class OpenGLView;
class WindowBacking;
struct AppInitParams;

class Window {
public:
    // Width and height, in the window's units.
    using ResizeEvent = Event<float, float>;
    using QuitEvent = Event<>;

    // The window becomes the delegate's window, key and visible. A start-up
    // scale of 0 or less is a broken invariant of the shell.
    Window(BaseApp& application, const AppInitParams& params, const WindowDesc& desc);
    virtual ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // An empty view is fatal; the view's backing view becomes the root
    // view.
    void SetView(const vmk::shared_ptr<OpenGLView>& view);
    const vmk::shared_ptr<OpenGLView>& GetView() const { return m_view; }

    // Records the size (the description gets it rounded half away from
    // zero) and raises the resize event; returns whether a subscriber
    // handled it. The platform window keeps its size.
    bool SetSize(float width, float height);
    void SetMinimumSize(int32_t width, int32_t height);
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    const WindowDesc& GetDesc() const { return m_desc; }

    // The platform window's safe-area insets in drawable pixels.
    void GetSafeAreaInsets(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // Fatal without a view.
    bool IsFullscreen() const;
    bool IsActive() const { return true; }
    void SetDisplayFlag(uint8_t flag) { m_displayFlag = flag; }
    uint8_t GetDisplayFlag() const { return m_displayFlag; }
    // Nothing to do on this platform.
    void SetTitle(const char* title);
    void SetTopmost(uint8_t topmost);

    // Called when the platform window's safe area changes; the logic loop
    // installs one that resizes the canvas.
    void SetSafeAreaCallback(std::function<void()> callback) { m_safeAreaCallback = std::move(callback); }
    const std::function<void()>& GetSafeAreaCallback() const { return m_safeAreaCallback; }

    BaseApp& GetApplication() const { return *m_pApplication; }
    platform::NativeWindow& GetNativeWindow() const { return *m_nativeWindow; }
    WindowBacking& GetWindowBacking() const { return *m_viewController; }

    // Raised with the new size by SetSize.
    ResizeEvent resize;
    // Raised when the user closes the platform window; the graphics
    // application subscribes its quit request. A close nobody handles ends
    // the platform's run loop.
    QuitEvent quit;

private:
    vmk::shared_ptr<OpenGLView> m_view;
    float m_width = 0.0f;
    float m_height = 0.0f;
    uint8_t m_displayFlag = 1;
    BaseApp* m_pApplication;
    WindowDesc m_desc;
    std::function<void()> m_safeAreaCallback;
    vmk::shared_ptr<platform::NativeWindow> m_nativeWindow;
    vmk::shared_ptr<WindowBacking> m_viewController;
};

} // namespace zun
