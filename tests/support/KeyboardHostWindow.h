#pragma once
// A visible window whose root view can host the on-screen keyboard's text
// field, for tests of text input.

#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/View.h"
#include "platform/uikit/app/ViewController.h"

namespace zun::testing_support {

struct KeyboardHostWindow {
    KeyboardHostWindow()
    {
        m_window->SetRootViewController(m_controller);
        m_controller->SetView(m_host);
        m_window->MakeKeyAndVisible();
    }

    vmk::shared_ptr<platform::NativeWindow> m_window =
        vmk::make_shared<platform::NativeWindow>(platform::Rect{{}, {320.0, 240.0}});
    vmk::shared_ptr<platform::ViewController> m_controller = vmk::make_shared<platform::ViewController>();
    // The view that hosts the field.
    vmk::shared_ptr<platform::View> m_host = vmk::make_shared<platform::View>(platform::Rect{{}, {320.0, 240.0}});
};

} // namespace zun::testing_support
