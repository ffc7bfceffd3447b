#include "QuorlMobileLib/signin/BrowserPageController.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "platform/uikit/app/NotificationCenter.h"

#include <utility>

namespace zun {

BrowserPageController::BrowserPageController(std::string_view notification) : m_notification(notification) {}

BrowserPageController::~BrowserPageController()
{
    platform::NotificationCenter::Default().RemoveObserver(this);
    if (m_page) {
        m_page->SetDelegate({});
    }
}

void BrowserPageController::Observe()
{
    platform::NotificationCenter::Default().AddObserver(
        this, m_notification, [this](const platform::Notification& notification) { safariCallback(notification); });
}

bool BrowserPageController::IsShowing(const platform::BrowserPage& page) const
{
    return m_page.get() == &page && page.IsPresented();
}

void BrowserPageController::Show(platform::ViewController* controller, std::string_view url, Failure onFailure)
{
    if (m_page && !m_answered) {
        // A newer page takes this one's place: its caller is not left
        // waiting.
        const platform::PlatformError cancelled = MakeMobileError(MobileErrorCode::CANCELLED);
        Answer(&cancelled);
    }
    if (m_page) {
        m_page->SetDelegate({});
        m_page->Dismiss(false, {});
    }
    m_controller = controller;
    m_onFailure = std::move(onFailure);
    m_answered = false;
    m_returned = false;
    m_page = platform::BrowserPage::Create(url, false);
    m_page->SetPreferredBarTintColor(BAR_TINT);
    m_page->SetDelegate(vmk::weak_ptr<platform::BrowserPageDelegate>(shared_from_this()));
    m_page->Present(controller, false);
}

void BrowserPageController::Answer(const platform::PlatformError* pError)
{
    if (m_answered) {
        return;
    }
    m_answered = true;
    if (pError != nullptr) {
        const Failure failure = std::move(m_onFailure);
        DropCallbacks();
        m_onFailure = nullptr;
        if (failure) {
            failure(*pError);
        }
        return;
    }
    ReportSuccess();
    DropCallbacks();
    m_onFailure = nullptr;
}

void BrowserPageController::dismissSafari(bool animated, const std::function<void()>& completion)
{
    if (m_page) {
        m_page->Dismiss(animated, completion);
    } else if (completion) {
        completion();
    }
    Answer(nullptr);
}

void BrowserPageController::safariCallback(const platform::Notification& notification)
{
    if (!m_page || !m_page->IsPresented() || m_answered || m_returned) {
        return;
    }
    m_returned = true;
    const vmk::shared_ptr<BrowserPageController> keep = shared_from_this();
    OnReturned(notification);
    dismissSafari(true, {});
}

void BrowserPageController::BrowserPageDidCompleteInitialLoad(platform::BrowserPage& page, bool loaded)
{
    if (loaded || !IsShowing(page)) {
        return;
    }
    // The page stays up until the person closes it; the caller has heard.
    const platform::PlatformError error = MakeMobileError(LoadFailureCode());
    Answer(&error);
}

void BrowserPageController::BrowserPageDidFinish(platform::BrowserPage& page)
{
    if (!IsShowing(page) || !page.IsBeingDismissed()) {
        return;
    }
    const vmk::shared_ptr<BrowserPageController> keep = shared_from_this();
    OnClosed();
    const platform::PlatformError cancelled = MakeMobileError(MobileErrorCode::CANCELLED);
    Answer(&cancelled);
}

} // namespace zun
