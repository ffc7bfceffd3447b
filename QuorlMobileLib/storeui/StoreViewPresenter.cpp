#include "QuorlMobileLib/storeui/StoreViewPresenter.h"

#include "QuorlMobileLib/net/ReachabilityWrapper.h"
#include "QuorlMobileLib/store/MobilePayments.h"

#include <memory>

namespace zun {

namespace {

struct PresenterShared {
    vmk::shared_ptr<MobilePayments> m_mobilePayments;
    std::unique_ptr<ReachabilityWrapper> m_reachability;
    bool m_loading = false;
};

PresenterShared& Shared()
{
    // Never destroyed: the connectivity wrapper it holds would leave the
    // notification centre after that is gone, at the process's exit.
    static PresenterShared* s_pShared = new PresenterShared();
    return *s_pShared;
}

} // namespace

vmk::shared_ptr<StoreViewPresenter> StoreViewPresenter::Create(vmk::weak_ptr<StoreViewPresenterDelegate> delegate,
                                                               vmk::shared_ptr<MobilePayments> mobilePayments)
{
    vmk::shared_ptr<StoreViewPresenter> presenter(new StoreViewPresenter());
    presenter->m_delegate = std::move(delegate);
    Shared().m_mobilePayments = std::move(mobilePayments);
    Shared().m_reachability.reset();
    Shared().m_reachability = std::make_unique<ReachabilityWrapper>();
    Shared().m_loading = false;
    presenter->checkConnectivityAndLoadPackages();
    return presenter;
}

void StoreViewPresenter::checkConnectivityAndLoadPackages()
{
    vmk::weak_ptr<StoreViewPresenterDelegate> weakDelegate = m_delegate;
    Shared().m_reachability->isConnectionAvailable([weakDelegate](bool connected) {
        auto delegate = weakDelegate.lock();
        if (!delegate) {
            return;
        }
        if (!connected) {
            delegate->onDisplayMessage("ERROR", "NO_NETWORK");
            return;
        }
        if (Shared().m_loading || !Shared().m_mobilePayments) {
            return;
        }
        Shared().m_loading = true;
        delegate->toggleProgressView(true, false);
        const vmk::shared_ptr<MobilePayments> payments = Shared().m_mobilePayments;
        payments->fetchCategories(
            [weakDelegate, payments]() {
                if (auto delegate = weakDelegate.lock()) {
                    delegate->onPackagesLoaded(payments->getCategories());
                    delegate->toggleProgressView(false, true);
                }
                Shared().m_loading = false;
            },
            [weakDelegate](const platform::PlatformError& error) {
                if (auto delegate = weakDelegate.lock()) {
                    delegate->onReportError(error);
                    delegate->toggleProgressView(false, true);
                }
                Shared().m_loading = false;
            });
    });
}

void StoreViewPresenter::isPendingTransactions()
{
    auto delegate = m_delegate.lock();
    if (delegate && Shared().m_mobilePayments && Shared().m_mobilePayments->isIncompleteTransactions()) {
        delegate->onIncompleteTransactionsAvailable();
    }
}

void StoreViewPresenter::applyPendingTransactions(bool apply)
{
    auto delegate = m_delegate.lock();
    if (!delegate) {
        return;
    }
    if (!apply) {
        delegate->dismiss();
        return;
    }
    if (!Shared().m_mobilePayments) {
        return;
    }
    delegate->toggleProgressView(true, true);
    vmk::weak_ptr<StoreViewPresenterDelegate> weakDelegate = m_delegate;
    Shared().m_mobilePayments->applyPendingTransactions(
        [weakDelegate]() {
            if (auto delegate = weakDelegate.lock()) {
                delegate->toggleProgressView(false, true);
            }
        },
        [weakDelegate](const platform::PlatformError& error) {
            if (auto delegate = weakDelegate.lock()) {
                delegate->onDisplayMessage("ERROR", error.GetLocalizedDescription());
                delegate->toggleProgressView(false, true);
            }
        });
}

void StoreViewPresenter::Reset()
{
    Shared().m_reachability.reset();
    Shared().m_mobilePayments = nullptr;
    Shared().m_loading = false;
}

bool StoreViewPresenter::IsLoading()
{
    return Shared().m_loading;
}

} // namespace zun
