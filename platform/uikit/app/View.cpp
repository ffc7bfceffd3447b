#include "platform/uikit/app/View.h"

#include "libs/vmk/Assert.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/Screen.h"
#include "platform/uikit/app/TextField.h"

#include <algorithm>

namespace zun::platform {

namespace {

bool Contains(const View& ancestor, const View* pView)
{
    for (; pView != nullptr; pView = pView->GetSuperview()) {
        if (pView == &ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

View::View(const Rect& frame) : m_frame(frame), m_contentScaleFactor(Screen::Main().GetNativeScale()) {}

View::~View()
{
    for (const vmk::shared_ptr<View>& subview : m_subviews) {
        subview->m_pSuperview = nullptr;
    }
}

void View::LayoutIfNeeded()
{
    ++m_layoutPasses;
    LayoutSubviews();
    // A copy: a layout may add or remove subviews.
    const vmk::vector<vmk::shared_ptr<View>> subviews = m_subviews;
    for (const vmk::shared_ptr<View>& subview : subviews) {
        subview->LayoutIfNeeded();
    }
}

void View::AddTapRecognizer(std::function<void(View& view)> action, bool cancelsTouchesInView)
{
    m_tapAction = std::move(action);
    m_tapCancelsTouches = cancelsTouchesInView;
}

void View::Tap()
{
    if (m_tapAction && m_userInteractionEnabled && !m_hidden) {
        // Kept alive while the action may replace the recogniser's owner.
        const vmk::shared_ptr<View> keep = shared_from_this();
        const std::function<void(View&)> action = m_tapAction;
        action(*this);
    }
}

Layer& View::GetLayer()
{
    if (!m_pLayer) {
        m_pLayer = CreateLayer();
        ZUN_ASSERT(m_pLayer);
    }
    return *m_pLayer;
}

vmk::unique_ptr<Layer> View::CreateLayer()
{
    return vmk::make_unique<Layer>(*this);
}

void View::SetNeedsDisplayInside()
{
    m_needsDisplay = true;
    for (const vmk::shared_ptr<View>& subview : m_subviews) {
        subview->SetNeedsDisplayInside();
    }
}

void View::AddSubview(const vmk::shared_ptr<View>& subview)
{
    ZUN_ASSERT(subview && subview.get() != this);
    if (subview->m_pSuperview == this) {
        return;
    }
    // Kept alive across the move.
    const vmk::shared_ptr<View> keep = subview;
    keep->RemoveFromSuperview();
    keep->m_pSuperview = this;
    m_subviews.push_back(keep);
}

void View::RemoveFromSuperview()
{
    if (m_pSuperview == nullptr) {
        return;
    }
    if (NativeWindow* pWindow = GetWindow()) {
        TextField* pResponder = pWindow->GetFirstResponder();
        if (pResponder != nullptr && Contains(*this, pResponder)) {
            pWindow->SetFirstResponder(nullptr);
        }
    }
    const vmk::shared_ptr<View> keep = shared_from_this();
    auto& siblings = m_pSuperview->m_subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const vmk::shared_ptr<View>& view) { return view.get() == this; }),
                   siblings.end());
    m_pSuperview = nullptr;
}

NativeWindow* View::GetWindow() const
{
    const View* pView = this;
    while (pView->m_pSuperview != nullptr) {
        pView = pView->m_pSuperview;
    }
    return pView->m_pRootOfWindow;
}

Point View::ConvertFromWindow(Point point) const
{
    for (const View* pView = this; pView != nullptr; pView = pView->m_pSuperview) {
        point.x -= pView->m_frame.origin.x;
        point.y -= pView->m_frame.origin.y;
    }
    return point;
}

void View::TouchesBegan(const TouchSet&) {}
void View::TouchesMoved(const TouchSet&) {}
void View::TouchesEnded(const TouchSet&) {}
void View::TouchesCancelled(const TouchSet&) {}
void View::PressesBegan(const PressSet&) {}
void View::PressesEnded(const PressSet&) {}

} // namespace zun::platform
