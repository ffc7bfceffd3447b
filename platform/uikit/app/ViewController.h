#pragma once
// Stand-in for a view controller: owns a view, hears about safe-area
// changes of its window and presents alerts. Main thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::platform {

class AlertController;
class NativeWindow;
class View;

class ViewController {
public:
    ViewController() = default;
    virtual ~ViewController();

    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // As the root view controller of a window, the view becomes the
    // window's root view and takes the window's bounds.
    void SetView(const vmk::shared_ptr<View>& view);
    const vmk::shared_ptr<View>& GetView() const { return m_view; }

    // Called by the window after its safe-area insets changed.
    virtual void ViewSafeAreaInsetsDidChange() {}

    // One alert at a time: presenting while another is up is refused and
    // said on standard error.
    void PresentViewController(const vmk::shared_ptr<AlertController>& alert, bool animated);
    const vmk::shared_ptr<AlertController>& GetPresentedViewController() const { return m_presented; }
    // Called by the alert when one of its actions closed it.
    void DismissPresented();

    // Another controller's screen shown over this one (a framework's sheet);
    // null takes it away.
    void PresentViewController(ViewController* pController, bool animated);
    ViewController* GetPresentedController() const { return m_pPresentedController; }

    NativeWindow* GetWindow() const { return m_pWindow; }
    // Set by the window whose root view controller this is.
    void SetWindow(NativeWindow* pWindow);

private:
    vmk::shared_ptr<View> m_view;
    vmk::shared_ptr<AlertController> m_presented;
    NativeWindow* m_pWindow = nullptr;
    ViewController* m_pPresentedController = nullptr;
};

} // namespace zun::platform
