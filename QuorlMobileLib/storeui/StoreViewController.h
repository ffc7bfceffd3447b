#pragma once
// The store screen: shows the shop's packages, buys a product, and asks
// about pending transactions through its presenter. It reports back to the
// facade's caller only through the failure responder. There is one screen
// at a time; Present shows it modally over a view controller, and closing
// it (returnBackToGame, "NO" at the pending prompt, an alert's "OK" after
// closeShopWithMessage) takes it away. Main thread.

#include "QuorlMobileLib/storeui/StoreViewPresenter.h"
#include "QuorlMobileLib/storeui/StoreViewPresenterDelegate.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/ViewController.h"

#include <cstdint>
#include <functional>

namespace zun {

class MobilePayments;
class QuorlProduct;

class StoreViewController final : public platform::ViewController,
                                  public StoreViewPresenterDelegate,
                                  public vmk::enable_shared_from_this<StoreViewController> {
public:
    using Failure = std::function<void(const platform::PlatformError& error)>;
    // Landscape left and right.
    static constexpr uint32_t SUPPORTED_ORIENTATIONS = 24;

    // The screen over `pPresenter` (it replaces one already shown).
    static vmk::shared_ptr<StoreViewController> Present(platform::ViewController* pPresenter,
                                                        vmk::shared_ptr<MobilePayments> mobilePayments,
                                                        int64_t categoryID, int64_t selectedID, Failure onFailure);
    // The screen shown now, or null.
    static const vmk::shared_ptr<StoreViewController>& Current();

    void viewDidAppear();
    bool shouldAutorotate() const { return true; }
    uint32_t supportedInterfaceOrientations() const { return SUPPORTED_ORIENTATIONS; }
    void returnBackToGame();
    void onItemPurchased(const QuorlProduct& product);
    void closeShopWithMessage(std::string_view message, std::string_view title);
    void toggleProgressView(bool show);

    void onDisplayMessage(std::string_view title, std::string_view message) override;
    void toggleProgressView(bool show, bool blockUserInteraction) override;
    void onReportError(const platform::PlatformError& error) override;
    void onIncompleteTransactionsAvailable() override;
    void onPackagesLoaded(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages) override;
    void dismiss() override;

    void setFailureResponder(Failure onFailure) { m_failureResponder = std::move(onFailure); }
    int64_t categoryID() const { return m_categoryID; }
    int64_t selectedID() const { return m_selectedID; }
    const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages() const { return m_packages; }
    bool isProgressShown() const { return m_progressShown; }
    bool isProgressBlocking() const { return m_progressBlocks; }
    const vmk::shared_ptr<StoreViewPresenter>& presenter() const { return m_presenter; }

private:
    StoreViewController() = default;

    vmk::shared_ptr<MobilePayments> m_mobilePayments;
    int64_t m_categoryID = 0;
    int64_t m_selectedID = 0;
    Failure m_failureResponder;
    vmk::shared_ptr<StoreViewPresenter> m_presenter;
    vmk::vector<vmk::shared_ptr<QuorlCategory>> m_packages;
    platform::ViewController* m_pPresenting = nullptr;
    bool m_progressShown = false;
    bool m_progressBlocks = false;
};

} // namespace zun
