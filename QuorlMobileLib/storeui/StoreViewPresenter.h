#pragma once
// The store screen's presenter: checks connectivity and loads the catalogue
// through the store logic (one load at a time, again when connectivity
// returns), and asks whether pending transactions are to be applied. The
// connectivity wrapper and the loading flag are process-wide: a new
// presenter replaces the wrapper, whose callback lives until then. Main
// thread.

#include "QuorlMobileLib/storeui/StoreViewPresenterDelegate.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun {

class MobilePayments;

class StoreViewPresenter : public vmk::enable_shared_from_this<StoreViewPresenter> {
public:
    // initWithDelegate:mobilePayments: (runs the connectivity check). The
    // delegate is held weakly.
    static vmk::shared_ptr<StoreViewPresenter> Create(vmk::weak_ptr<StoreViewPresenterDelegate> delegate,
                                                      vmk::shared_ptr<MobilePayments> mobilePayments);

    void checkConnectivityAndLoadPackages();
    // Shows the pending-transaction prompt when there are any.
    void isPendingTransactions();
    void applyPendingTransactions(bool apply);

    // Tests: the process-wide state as at start.
    static void Reset();
    static bool IsLoading();

private:
    StoreViewPresenter() = default;

    vmk::weak_ptr<StoreViewPresenterDelegate> m_delegate;
};

} // namespace zun
