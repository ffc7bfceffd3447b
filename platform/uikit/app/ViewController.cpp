#include "platform/uikit/app/ViewController.h"

#include "platform/uikit/app/AlertController.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/View.h"

#include <cstdio>

namespace zun::platform {

ViewController::~ViewController()
{
    if (m_view) {
        m_view->SetRootOfWindow(nullptr);
    }
}

void ViewController::SetView(const vmk::shared_ptr<View>& view)
{
    if (m_view.get() == view.get()) {
        return;
    }
    if (m_pWindow != nullptr) {
        m_pWindow->ReplaceRootView(m_view.get(), view.get());
    }
    m_view = view;
}

void ViewController::SetWindow(NativeWindow* pWindow)
{
    m_pWindow = pWindow;
}

void ViewController::PresentViewController(const vmk::shared_ptr<AlertController>& alert, bool)
{
    if (!alert) {
        return;
    }
    if (m_presented) {
        fprintf(stderr, "alert: \"%s\" not shown, another alert is up\n", alert->GetTitle().c_str());
        return;
    }
    m_presented = alert;
    alert->WasPresented(*this);
}

void ViewController::PresentViewController(ViewController* pController, bool)
{
    m_pPresentedController = pController;
}

void ViewController::DismissPresented()
{
    m_presented.reset();
}

} // namespace zun::platform
