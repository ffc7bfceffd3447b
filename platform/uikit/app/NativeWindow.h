#pragma once
// Stand-in for the platform's window: a frame in points with a content scale
// factor over a system window (SDL) whose size in pixels is the frame times
// that factor, and whose default framebuffer is the drawable of the GL
// layer of its root view. It holds the root view controller, the safe-area
// insets, the first responder and the key-window state; the application
// delivers the system's touches and key presses to it. Made with
// vmk::make_shared on the main thread once the video layer runs.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/Geometry.h"
#include "platform/uikit/app/Press.h"
#include "platform/uikit/app/Touch.h"

#include <cstdint>
#include <functional>

struct SDL_Window;

namespace zun::platform {

class TextField;
class View;
class ViewController;

enum class TouchPhase : int32_t { BEGAN, MOVED, ENDED, CANCELLED };

class NativeWindow {
public:
    // The system window is made when first needed (shown, drawn into, or
    // asked for), hidden until shown, at the size the frame and scale have
    // by then; the video layer starts with it. Without a video layer the
    // window exists without one (IsValid false) and nothing reaches it.
    explicit NativeWindow(const Rect& frame);
    ~NativeWindow();

    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    bool IsValid() const { return GetSystemWindow() != nullptr; }

    Rect GetFrame() const { return m_frame; }
    Rect GetBounds() const { return Rect{Point{}, m_frame.size}; }
    // Starts as the main screen's native scale; the system window is
    // resized to match.
    double GetContentScaleFactor() const { return m_contentScaleFactor; }
    void SetContentScaleFactor(double scale);

    // Zero on a desktop. Setting them tells the root view controller.
    EdgeInsets GetSafeAreaInsets() const { return m_safeAreaInsets; }
    void SetSafeAreaInsets(const EdgeInsets& insets);

    // The controller's view becomes the root view, sized to the bounds.
    void SetRootViewController(const vmk::shared_ptr<ViewController>& controller);
    const vmk::shared_ptr<ViewController>& GetRootViewController() const { return m_rootViewController; }
    View* GetRootView() const;
    // Called by the root view controller when its view changes.
    void ReplaceRootView(View* pOld, View* pNew);

    // Shows the system window and makes this the application's key window.
    void MakeKeyAndVisible();
    bool IsVisible() const { return m_visible; }

    TextField* GetFirstResponder() const { return m_pFirstResponder; }
    // Used by text fields; null clears it.
    void SetFirstResponder(TextField* pResponder);

    // Asked when the user closes the system window; true when handled.
    // Without a handler, or when it returns false, the application
    // terminates.
    void SetCloseRequestHandler(std::function<bool()> handler) { m_closeRequestHandler = std::move(handler); }

    // The system window's size in pixels (0 x 0 without one).
    void GetPixelSize(int32_t& width, int32_t& height) const;
    SDL_Window* GetSystemWindow() const;
    uint32_t GetSystemWindowId() const;

    // Delivery from the application's event routing.
    void SendTouches(TouchPhase phase, const TouchSet& touches);
    void SendPresses(bool began, const PressSet& presses);
    // The user (or the system) resized the system window to this many
    // pixels: the frame follows, and the root view with it.
    void SystemWindowResized(int32_t width, int32_t height);
    // The window system lost the window's contents: every view in it needs
    // display.
    void SystemWindowExposed();
    bool RequestClose();

private:
    void CreateSystemWindow() const;
    void ResizeSystemWindow();
    void LayoutRootView();

    Rect m_frame;
    double m_contentScaleFactor;
    EdgeInsets m_safeAreaInsets;
    vmk::shared_ptr<ViewController> m_rootViewController;
    TextField* m_pFirstResponder = nullptr;
    std::function<bool()> m_closeRequestHandler;
    mutable SDL_Window* m_pSystemWindow = nullptr;
    mutable bool m_systemWindowTried = false;
    mutable uint32_t m_systemWindowId = 0;
    mutable int32_t m_pixelWidth = 0;
    mutable int32_t m_pixelHeight = 0;
    bool m_visible = false;
};

} // namespace zun::platform
