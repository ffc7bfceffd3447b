#pragma once
// The store screen: shows the shop's packages, buys a product, and asks
// about pending transactions through its presenter. It reports back to the
// facade's caller only through the failure responder. There is one screen
// at a time; Present shows it modally over a view controller, and closing
// it (returnBackToGame, "NO" at the pending prompt, an alert's "OK" after
// closeShopWithMessage) takes it away. Main thread.

#include "QuorlMobileLib/storeui/PackageScrollView.h"
#include "QuorlMobileLib/storeui/PackageScrollViewDelegate.h"
#include "QuorlMobileLib/storeui/StoreViewPresenter.h"
#include "QuorlMobileLib/storeui/StoreViewPresenterDelegate.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/Button.h"
#include "platform/uikit/app/ImageView.h"
#include "platform/uikit/app/LayoutConstraint.h"
#include "platform/uikit/app/ScrollView.h"
#include "platform/uikit/app/ViewController.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zun {

class MobilePayments;
class QuorlProduct;

class StoreViewController final : public platform::ViewController,
                                  public StoreViewPresenterDelegate,
                                  public PackageScrollViewDelegate,
                                  public vmk::enable_shared_from_this<StoreViewController> {
public:
    using Failure = std::function<void(const platform::PlatformError& error)>;
    // Landscape left and right.
    static constexpr uint32_t SUPPORTED_ORIENTATIONS = 24;
    static constexpr double CLOSE_BUTTON_FADE_DURATION = 1.0;
    static constexpr double COLLAPSE_BUTTON_DURATION = 0.5;
    static constexpr std::string_view IMAGE_PLACEHOLDER = "collapsed_placeholder.png";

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
    // The collapse button's action.
    void collapsePackages();
    void closeShopWithMessage(std::string_view message, std::string_view title);
    void onShopLoadedWithBackground(const std::optional<vmk::string>& background,
                                    const std::optional<vmk::string>& logo);

    void onItemPurchased(const QuorlProduct& product) override;
    void onPackageExpandCollapse(bool expanded) override;
    void adjustCollapsedMargin(uint8_t collapsed, int64_t itemsCount) override;
    void toggleProgressView(bool show) override;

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
    const vmk::shared_ptr<PackageScrollView>& packageListView() const { return m_packageListView; }

    // The storyboard's outlets.
    platform::View& collapseButtonView() const { return *m_pCollapseButtonView; }
    const vmk::shared_ptr<platform::ScrollView>& packageScrollView() const { return m_packageScrollView; }
    platform::LayoutConstraint& scrollViewRightMargin() { return m_scrollViewRightMargin; }
    platform::LayoutConstraint& scrollViewLeftMargin() { return m_scrollViewLeftMargin; }
    platform::LayoutConstraint& homeButtonLeftMargin() { return m_homeButtonLeftMargin; }
    platform::LayoutConstraint& closeButtonRightMargin() { return m_closeButtonRightMargin; }
    platform::LayoutConstraint& scrollViewTopMargin() { return m_scrollViewTopMargin; }
    platform::LayoutConstraint& logoTopMargin() { return m_logoTopMargin; }
    platform::Button& closeButton() const { return *m_pCloseButton; }
    platform::Button& homeButton() const { return *m_pHomeButton; }
    platform::Button& collapseButton() const { return *m_pCollapseButton; }
    const vmk::shared_ptr<platform::ImageView>& logo() const { return m_logo; }
    const vmk::shared_ptr<platform::ImageView>& storeBackground() const { return m_storeBackground; }
    // The progress overlay while shown, else null.
    platform::View* progressOverlay() const { return m_pProgressOverlay; }

private:
    StoreViewController() = default;
    // The storyboard's view tree for the main screen's size.
    void LoadStoryboardView();
    // Places the header, scroll view and overlay from the constraints.
    void LayOut();

    vmk::shared_ptr<MobilePayments> m_mobilePayments;
    int64_t m_categoryID = 0;
    int64_t m_selectedID = 0;
    Failure m_failureResponder;
    vmk::shared_ptr<StoreViewPresenter> m_presenter;
    vmk::vector<vmk::shared_ptr<QuorlCategory>> m_packages;
    platform::ViewController* m_pPresenting = nullptr;
    bool m_progressShown = false;
    bool m_progressBlocks = false;
    vmk::shared_ptr<PackageScrollView> m_packageListView;
    platform::View* m_pCollapseButtonView = nullptr;
    platform::Button* m_pCollapseButton = nullptr;
    vmk::shared_ptr<platform::ScrollView> m_packageScrollView;
    platform::LayoutConstraint m_scrollViewRightMargin;
    platform::LayoutConstraint m_scrollViewLeftMargin;
    platform::LayoutConstraint m_homeButtonLeftMargin;
    platform::LayoutConstraint m_closeButtonRightMargin;
    platform::LayoutConstraint m_scrollViewTopMargin;
    platform::LayoutConstraint m_logoTopMargin;
    platform::Button* m_pCloseButton = nullptr;
    platform::Button* m_pHomeButton = nullptr;
    vmk::shared_ptr<platform::ImageView> m_logo;
    vmk::shared_ptr<platform::ImageView> m_storeBackground;
    platform::View* m_pProgressOverlay = nullptr;
};

} // namespace zun
