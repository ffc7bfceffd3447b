#include "platform/uikit/app/NativeWindow.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/Screen.h"
#include "platform/uikit/app/TextField.h"
#include "platform/uikit/app/Video.h"
#include "platform/uikit/app/View.h"
#include "platform/uikit/app/ViewController.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>

namespace zun::platform {

namespace {

// Points to pixels as the GL view measures its drawable: a float multiply,
// truncated; never below one pixel.
int32_t ToPixels(double points, double scale)
{
    const float pixels = static_cast<float>(scale) * static_cast<float>(points);
    return pixels >= 1.0f ? static_cast<int32_t>(pixels) : 1;
}

bool IsInSubtree(const View& ancestor, const View* pView)
{
    for (; pView != nullptr; pView = pView->GetSuperview()) {
        if (pView == &ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

NativeWindow::NativeWindow(const Rect& frame)
    : m_frame(frame)
    , m_contentScaleFactor(Screen::Main().GetNativeScale())
{
    ZUN_ASSERT(this_thread::IsMainThread());
}

SDL_Window* NativeWindow::GetSystemWindow() const
{
    CreateSystemWindow();
    return m_pSystemWindow;
}

uint32_t NativeWindow::GetSystemWindowId() const
{
    CreateSystemWindow();
    return m_systemWindowId;
}

void NativeWindow::CreateSystemWindow() const
{
    // Once: a headless driver's drawable keeps the size the window was made
    // with, so the window is made as late as possible.
    if (m_systemWindowTried) {
        return;
    }
    m_systemWindowTried = true;
    if (!StartVideo()) {
        return;
    }
    const int32_t width = ToPixels(m_frame.size.width, m_contentScaleFactor);
    const int32_t height = ToPixels(m_frame.size.height, m_contentScaleFactor);
    m_pSystemWindow = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (m_pSystemWindow == nullptr) {
        fprintf(stderr, "window: cannot create a %d x %d window: %s\n", width, height, SDL_GetError());
        return;
    }
    m_pixelWidth = width;
    m_pixelHeight = height;
    m_systemWindowId = SDL_GetWindowID(m_pSystemWindow);
    Application::Shared().RegisterWindow(const_cast<NativeWindow&>(*this));
}

NativeWindow::~NativeWindow()
{
    SetFirstResponder(nullptr);
    if (m_rootViewController) {
        if (View* pRoot = GetRootView()) {
            pRoot->SetRootOfWindow(nullptr);
        }
        m_rootViewController->SetWindow(nullptr);
    }
    if (m_pSystemWindow != nullptr) {
        Application::Shared().UnregisterWindow(*this);
        SDL_DestroyWindow(m_pSystemWindow);
    }
}

void NativeWindow::SetContentScaleFactor(double scale)
{
    ZUN_ASSERT(scale > 0.0);
    m_contentScaleFactor = scale;
    ResizeSystemWindow();
}

void NativeWindow::SetSafeAreaInsets(const EdgeInsets& insets)
{
    m_safeAreaInsets = insets;
    if (m_rootViewController) {
        // The controller may replace itself from the notification.
        const vmk::shared_ptr<ViewController> keep = m_rootViewController;
        keep->ViewSafeAreaInsetsDidChange();
    }
}

void NativeWindow::SetRootViewController(const vmk::shared_ptr<ViewController>& controller)
{
    if (m_rootViewController.get() == controller.get()) {
        return;
    }
    View* pOld = GetRootView();
    if (m_rootViewController) {
        m_rootViewController->SetWindow(nullptr);
    }
    const vmk::shared_ptr<ViewController> previous = m_rootViewController;
    m_rootViewController = controller;
    if (controller) {
        controller->SetWindow(this);
    }
    ReplaceRootView(pOld, GetRootView());
}

View* NativeWindow::GetRootView() const
{
    return m_rootViewController ? m_rootViewController->GetView().get() : nullptr;
}

void NativeWindow::ReplaceRootView(View* pOld, View* pNew)
{
    if (pOld == pNew) {
        return;
    }
    if (pOld != nullptr) {
        if (m_pFirstResponder != nullptr && IsInSubtree(*pOld, m_pFirstResponder)) {
            SetFirstResponder(nullptr);
        }
        pOld->SetRootOfWindow(nullptr);
    }
    if (pNew != nullptr) {
        pNew->RemoveFromSuperview();
        pNew->SetRootOfWindow(this);
        pNew->SetFrame(GetBounds());
    }
}

void NativeWindow::MakeKeyAndVisible()
{
    if (GetSystemWindow() != nullptr) {
        SDL_ShowWindow(m_pSystemWindow);
        SDL_RaiseWindow(m_pSystemWindow);
    }
    m_visible = true;
    Application::Shared().SetKeyWindow(this);
}

void NativeWindow::SetFirstResponder(TextField* pResponder)
{
    if (m_pFirstResponder == pResponder) {
        return;
    }
    TextField* pPrevious = m_pFirstResponder;
    m_pFirstResponder = pResponder;
    if (pPrevious != nullptr) {
        pPrevious->SetResponderWindow(nullptr);
    }
    if (pResponder != nullptr) {
        pResponder->SetResponderWindow(this);
    }
}

void NativeWindow::GetPixelSize(int32_t& width, int32_t& height) const
{
    if (GetSystemWindow() == nullptr) {
        width = 0;
        height = 0;
        return;
    }
    width = m_pixelWidth;
    height = m_pixelHeight;
}

void NativeWindow::SendTouches(TouchPhase phase, const TouchSet& touches)
{
    View* pRoot = GetRootView();
    if (pRoot == nullptr || touches.empty()) {
        return;
    }
    // A responder may drop the root view while it handles the touches.
    const vmk::shared_ptr<View> keep = m_rootViewController->GetView();
    switch (phase) {
    case TouchPhase::BEGAN:
        keep->TouchesBegan(touches);
        break;
    case TouchPhase::MOVED:
        keep->TouchesMoved(touches);
        break;
    case TouchPhase::ENDED:
        keep->TouchesEnded(touches);
        break;
    case TouchPhase::CANCELLED:
        keep->TouchesCancelled(touches);
        break;
    }
}

void NativeWindow::SendPresses(bool began, const PressSet& presses)
{
    if (GetRootView() == nullptr || presses.empty()) {
        return;
    }
    const vmk::shared_ptr<View> keep = m_rootViewController->GetView();
    if (began) {
        keep->PressesBegan(presses);
    } else {
        keep->PressesEnded(presses);
    }
}

void NativeWindow::SystemWindowResized(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || (width == m_pixelWidth && height == m_pixelHeight)) {
        return;
    }
    m_pixelWidth = width;
    m_pixelHeight = height;
    m_frame.size = Size{width / m_contentScaleFactor, height / m_contentScaleFactor};
    LayoutRootView();
}

void NativeWindow::SystemWindowExposed()
{
    if (View* pRoot = GetRootView()) {
        pRoot->SetNeedsDisplayInside();
    }
}

bool NativeWindow::RequestClose()
{
    if (m_closeRequestHandler && m_closeRequestHandler()) {
        return true;
    }
    Application::Shared().TerminateWithSuccess();
    return false;
}

void NativeWindow::ResizeSystemWindow()
{
    if (m_pSystemWindow == nullptr) {
        return;
    }
    const int32_t width = ToPixels(m_frame.size.width, m_contentScaleFactor);
    const int32_t height = ToPixels(m_frame.size.height, m_contentScaleFactor);
    if (width != m_pixelWidth || height != m_pixelHeight) {
        m_pixelWidth = width;
        m_pixelHeight = height;
        SDL_SetWindowSize(m_pSystemWindow, width, height);
    }
}

void NativeWindow::LayoutRootView()
{
    if (View* pRoot = GetRootView()) {
        pRoot->SetFrame(GetBounds());
    }
}

} // namespace zun::platform
