#include "QuorlMobileLib/storeui/StoreViewController.h"

#include "QuorlMobileLib/store/MobilePayments.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/uikit/app/AlertController.h"

namespace zun {

namespace {

vmk::shared_ptr<StoreViewController>& CurrentScreen()
{
    static vmk::shared_ptr<StoreViewController> s_screen;
    return s_screen;
}

} // namespace

const vmk::shared_ptr<StoreViewController>& StoreViewController::Current()
{
    return CurrentScreen();
}

vmk::shared_ptr<StoreViewController> StoreViewController::Present(platform::ViewController* pPresenter,
                                                                  vmk::shared_ptr<MobilePayments> mobilePayments,
                                                                  int64_t categoryID, int64_t selectedID,
                                                                  Failure onFailure)
{
    if (CurrentScreen()) {
        CurrentScreen()->dismiss();
    }
    vmk::shared_ptr<StoreViewController> screen(new StoreViewController());
    screen->m_mobilePayments = std::move(mobilePayments);
    screen->m_categoryID = categoryID;
    screen->m_selectedID = selectedID;
    screen->setFailureResponder(std::move(onFailure));
    screen->m_pPresenting = pPresenter;
    CurrentScreen() = screen;
    if (pPresenter != nullptr) {
        pPresenter->PresentViewController(screen.get(), true);
    }
    screen->viewDidAppear();
    return screen;
}

void StoreViewController::viewDidAppear()
{
    m_presenter =
        StoreViewPresenter::Create(vmk::weak_ptr<StoreViewPresenterDelegate>(shared_from_this()), m_mobilePayments);
    m_presenter->isPendingTransactions();
}

void StoreViewController::returnBackToGame()
{
    dismiss();
}

void StoreViewController::dismiss()
{
    if (m_pPresenting != nullptr && m_pPresenting->GetPresentedController() == this) {
        m_pPresenting->PresentViewController(static_cast<platform::ViewController*>(nullptr), true);
    }
    m_pPresenting = nullptr;
    if (CurrentScreen().get() == this) {
        // Released after this call returns.
        platform::DispatchToMain([screen = CurrentScreen()] { (void)screen; });
        CurrentScreen() = nullptr;
    }
}

void StoreViewController::onItemPurchased(const QuorlProduct& product)
{
    toggleProgressView(true);
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    auto hide = [weakSelf]() {
        if (auto self = weakSelf.lock()) {
            self->toggleProgressView(false);
        }
    };
    m_mobilePayments->purchaseItem(product.productId().value_or(vmk::string()), hide,
                                   [hide](const platform::PlatformError&) { hide(); });
}

void StoreViewController::onDisplayMessage(std::string_view title, std::string_view message)
{
    auto alert = vmk::make_shared<platform::AlertController>(title, message, platform::AlertStyle::ALERT);
    alert->AddAction("OK", platform::AlertActionStyle::DEFAULT, nullptr);
    PresentViewController(alert, true);
}

void StoreViewController::closeShopWithMessage(std::string_view message, std::string_view title)
{
    auto alert = vmk::make_shared<platform::AlertController>(title, message, platform::AlertStyle::ALERT);
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    alert->AddAction("OK", platform::AlertActionStyle::DEFAULT, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->returnBackToGame();
        }
    });
    PresentViewController(alert, true);
}

void StoreViewController::toggleProgressView(bool show)
{
    toggleProgressView(show, true);
}

void StoreViewController::toggleProgressView(bool show, bool blockUserInteraction)
{
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    platform::DispatchToMain([weakSelf, show, blockUserInteraction] {
        if (auto self = weakSelf.lock()) {
            self->m_progressShown = show;
            self->m_progressBlocks = show && blockUserInteraction;
        }
    });
}

void StoreViewController::onReportError(const platform::PlatformError& error)
{
    if (m_failureResponder) {
        m_failureResponder(error);
    }
}

void StoreViewController::onIncompleteTransactionsAvailable()
{
    auto alert = vmk::make_shared<platform::AlertController>("PENDING_TRANSACTIONS", "PENDING_TRANSACTION_MESSAGE",
                                                             platform::AlertStyle::ALERT);
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    alert->AddAction("YES", platform::AlertActionStyle::DEFAULT, [weakSelf] {
        if (auto self = weakSelf.lock(); self && self->m_presenter) {
            self->m_presenter->applyPendingTransactions(true);
        }
    });
    alert->AddAction("NO", platform::AlertActionStyle::DEFAULT, [weakSelf] {
        if (auto self = weakSelf.lock(); self && self->m_presenter) {
            self->m_presenter->applyPendingTransactions(false);
        }
    });
    PresentViewController(alert, true);
}

void StoreViewController::onPackagesLoaded(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages)
{
    m_packages = packages;
}

} // namespace zun
