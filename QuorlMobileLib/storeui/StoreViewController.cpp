#include "QuorlMobileLib/storeui/StoreViewController.h"

#include "QuorlMobileLib/store/MobilePayments.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "QuorlMobileLib/storeui/ImageDownloader.h"
#include "QuorlMobileLib/storeui/StringTable.h"
#include "QuorlMobileLib/storeui/UIDimensions.h"
#include "platform/uikit/app/AlertController.h"
#include "platform/uikit/app/Screen.h"
#include "platform/uikit/app/ViewAnimation.h"

#include <algorithm>

namespace zun {

namespace {

constexpr platform::Color SCREEN_COLOR{0.04, 0.05, 0.07, 1.0};
constexpr platform::Color OVERLAY_COLOR{0.0, 0.0, 0.0, 0.4};
constexpr platform::Color HEADER_BUTTON_COLOR{0.85, 0.55, 0.10, 1.0};
constexpr double HEADER_BUTTON_SIZE = 44.0;
constexpr double HEADER_TOP = 8.0;
constexpr double LOGO_WIDTH = 200.0;
constexpr double LOGO_HEIGHT = 48.0;

template <typename T>
T* AddToScreen(platform::View& parent, const platform::Rect& frame)
{
    vmk::shared_ptr<T> view = vmk::make_shared<T>(frame);
    T* pView = view.get();
    parent.AddSubview(view);
    return pView;
}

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
    screen->LoadStoryboardView();
    if (pPresenter != nullptr) {
        pPresenter->PresentViewController(screen.get(), true);
    }
    screen->viewDidAppear();
    return screen;
}

void StoreViewController::LoadStoryboardView()
{
    const platform::Rect bounds = platform::Screen::Main().GetBounds();
    auto root = vmk::make_shared<platform::View>(bounds);
    root->SetBackgroundColor(SCREEN_COLOR);
    m_storeBackground = vmk::make_shared<platform::ImageView>(bounds);
    root->AddSubview(m_storeBackground);
    m_logo = vmk::make_shared<platform::ImageView>(platform::Rect{});
    root->AddSubview(m_logo);
    m_packageScrollView = vmk::make_shared<platform::ScrollView>(platform::Rect{});
    root->AddSubview(m_packageScrollView);
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    m_pHomeButton = AddToScreen<platform::Button>(*root, platform::Rect{});
    m_pHomeButton->SetBackgroundColor(HEADER_BUTTON_COLOR);
    m_pCloseButton = AddToScreen<platform::Button>(*root, platform::Rect{});
    m_pCloseButton->SetBackgroundColor(HEADER_BUTTON_COLOR);
    m_pCloseButton->SetHidden(true);
    for (platform::Button* pButton : {m_pHomeButton, m_pCloseButton}) {
        pButton->SetAction([weakSelf](platform::Button&) {
            if (auto self = weakSelf.lock()) {
                self->returnBackToGame();
            }
        });
    }
    m_pCollapseButtonView = AddToScreen<platform::View>(*root, platform::Rect{});
    m_pCollapseButtonView->SetHidden(true);
    m_pCollapseButtonView->SetAlpha(0.0);
    m_pCollapseButton = AddToScreen<platform::Button>(*m_pCollapseButtonView,
                                                      platform::Rect{{}, {HEADER_BUTTON_SIZE, HEADER_BUTTON_SIZE}});
    m_pCollapseButton->SetBackgroundColor(HEADER_BUTTON_COLOR);
    m_pCollapseButton->SetAction([weakSelf](platform::Button&) {
        if (auto self = weakSelf.lock()) {
            self->collapsePackages();
        }
    });
    SetView(root);
    LayOut();
}

void StoreViewController::LayOut()
{
    const vmk::shared_ptr<platform::View>& root = GetView();
    if (!root) {
        return;
    }
    const platform::Size size = root->GetFrame().size;
    m_storeBackground->SetFrame(platform::Rect{{}, size});
    m_logo->SetFrame(platform::Rect{{(size.width - LOGO_WIDTH) / 2, m_logoTopMargin.GetConstant()},
                                    {LOGO_WIDTH, LOGO_HEIGHT}});
    m_pHomeButton->SetFrame(platform::Rect{{m_homeButtonLeftMargin.GetConstant(), HEADER_TOP},
                                           {HEADER_BUTTON_SIZE, HEADER_BUTTON_SIZE}});
    const double closeX = size.width - m_closeButtonRightMargin.GetConstant() - HEADER_BUTTON_SIZE;
    m_pCloseButton->SetFrame(platform::Rect{{closeX, HEADER_TOP}, {HEADER_BUTTON_SIZE, HEADER_BUTTON_SIZE}});
    m_pCollapseButtonView->SetFrame(platform::Rect{{closeX - HEADER_BUTTON_SIZE - 8.0, HEADER_TOP},
                                                   {HEADER_BUTTON_SIZE, HEADER_BUTTON_SIZE}});
    const double left = m_scrollViewLeftMargin.GetConstant();
    const double right = m_scrollViewRightMargin.GetConstant();
    m_packageScrollView->SetFrame(platform::Rect{{left, m_scrollViewTopMargin.GetConstant()},
                                                 {std::max(0.0, size.width - left - right),
                                                  static_cast<double>(UIDimensions::packageHeight())}});
    if (m_pProgressOverlay != nullptr) {
        m_pProgressOverlay->SetFrame(platform::Rect{{}, size});
    }
}

void StoreViewController::viewDidAppear()
{
    m_presenter =
        StoreViewPresenter::Create(vmk::weak_ptr<StoreViewPresenterDelegate>(shared_from_this()), m_mobilePayments);
    m_presenter->isPendingTransactions();

    m_scrollViewLeftMargin.SetConstant(UIDimensions::packageLeftMargin());
    m_scrollViewTopMargin.SetConstant(UIDimensions::packageScrollTopMargin());
    m_logoTopMargin.SetConstant(UIDimensions::logoTopMargin());
    m_scrollViewRightMargin.SetConstant(UIDimensions::packageRightMargin());
    m_homeButtonLeftMargin.SetConstant(UIDimensions::packageLeftMargin());
    // The left margin on both sides keeps the header symmetric.
    m_closeButtonRightMargin.SetConstant(UIDimensions::packageLeftMargin());
    LayOut();

    m_pCloseButton->SetAlpha(0.0);
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    platform::ViewAnimation::Animate(
        CLOSE_BUTTON_FADE_DURATION, 0.0, platform::AnimationCurve::LINEAR, [this] { m_pCloseButton->SetAlpha(1.0); },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) {
                self->m_pCloseButton->SetHidden(false);
            }
        });

    m_packageListView = PackageScrollView::Create(
        m_packageScrollView, vmk::weak_ptr<PackageScrollViewDelegate>(shared_from_this()), m_categoryID, m_selectedID);
}

void StoreViewController::returnBackToGame()
{
    if (m_packageListView) {
        m_packageListView->collapsePackages();
    }
    dismiss();
}

void StoreViewController::collapsePackages()
{
    if (m_packageListView) {
        m_packageListView->collapsePackages();
    }
}

void StoreViewController::onPackageExpandCollapse(bool expanded)
{
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    platform::ViewAnimation::Animate(
        COLLAPSE_BUTTON_DURATION, 0.0, platform::AnimationCurve::EASE_IN_OUT,
        [this, expanded] { m_pCollapseButtonView->SetAlpha(expanded ? 0.0 : 1.0); },
        [weakSelf, expanded](bool) {
            if (auto self = weakSelf.lock()) {
                self->m_pCollapseButtonView->SetAlpha(expanded ? 1.0 : 0.0);
                self->m_pCollapseButtonView->SetHidden(!expanded);
            }
        });
}

void StoreViewController::adjustCollapsedMargin(uint8_t collapsed, int64_t itemsCount)
{
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    platform::DispatchToMain([weakSelf, collapsed, itemsCount] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (collapsed != 0 && itemsCount <= 2) {
            const auto width = static_cast<int64_t>(platform::Screen::Main().GetBounds().size.width);
            const auto collapsedWidth = static_cast<int64_t>(UIDimensions::packageCollapsedWidth());
            const auto spacing = static_cast<int64_t>(UIDimensions::packageSpacing());
            const int64_t margin = (width - (collapsedWidth + spacing) * itemsCount + 1) / 2;
            self->m_scrollViewLeftMargin.SetConstant(static_cast<double>(margin));
            self->m_scrollViewRightMargin.SetConstant(static_cast<double>(margin));
        } else {
            self->m_scrollViewLeftMargin.SetConstant(UIDimensions::packageLeftMargin());
            self->m_scrollViewRightMargin.SetConstant(UIDimensions::packageRightMargin());
        }
        platform::ViewAnimation::Animate(collapsed != 0 ? 1.0 : 0.5, 0.0, platform::AnimationCurve::EASE_IN_OUT,
                                         [&self] {
                                             self->LayOut();
                                             self->GetView()->LayoutIfNeeded();
                                         },
                                         nullptr);
    });
}

void StoreViewController::onShopLoadedWithBackground(const std::optional<vmk::string>& background,
                                                     const std::optional<vmk::string>& logo)
{
    ImageDownloader::Load(m_logo, logo, IMAGE_PLACEHOLDER);
    ImageDownloader::Load(m_storeBackground, background, IMAGE_PLACEHOLDER);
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
    auto alert = vmk::make_shared<platform::AlertController>(StringTable::Text(title), StringTable::Text(message),
                                                             platform::AlertStyle::ALERT);
    alert->AddAction(StringTable::Text("OK"), platform::AlertActionStyle::DEFAULT, nullptr);
    PresentViewController(alert, true);
}

void StoreViewController::closeShopWithMessage(std::string_view message, std::string_view title)
{
    auto alert = vmk::make_shared<platform::AlertController>(StringTable::Text(title), StringTable::Text(message),
                                                             platform::AlertStyle::ALERT);
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    alert->AddAction(StringTable::Text("OK"), platform::AlertActionStyle::DEFAULT, [weakSelf] {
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
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        self->m_progressShown = show;
        self->m_progressBlocks = show && blockUserInteraction;
        const vmk::shared_ptr<platform::View>& root = self->GetView();
        if (!root) {
            return;
        }
        if (show && self->m_pProgressOverlay == nullptr) {
            self->m_pProgressOverlay = AddToScreen<platform::View>(*root, platform::Rect{{}, root->GetFrame().size});
            self->m_pProgressOverlay->SetBackgroundColor(OVERLAY_COLOR);
        }
        if (self->m_pProgressOverlay == nullptr) {
            return;
        }
        platform::View* pOverlay = self->m_pProgressOverlay;
        if (show) {
            pOverlay->SetHidden(false);
            // Touches pass through to the screen when the overlay takes none.
            pOverlay->SetUserInteractionEnabled(blockUserInteraction);
            platform::ViewAnimation::Animate(0.25, 0.0, platform::AnimationCurve::EASE_IN_OUT,
                                             [pOverlay] { pOverlay->SetAlpha(1.0); }, nullptr);
        } else {
            platform::ViewAnimation::Animate(0.25, 0.0, platform::AnimationCurve::EASE_IN_OUT,
                                             [pOverlay] { pOverlay->SetAlpha(0.0); }, nullptr);
            pOverlay->SetHidden(true);
            pOverlay->SetUserInteractionEnabled(false);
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
    auto alert = vmk::make_shared<platform::AlertController>(StringTable::Text("PENDING_TRANSACTIONS"),
                                                             StringTable::Text("PENDING_TRANSACTION_MESSAGE"),
                                                             platform::AlertStyle::ALERT);
    vmk::weak_ptr<StoreViewController> weakSelf = weak_from_this();
    alert->AddAction(StringTable::Text("YES"), platform::AlertActionStyle::DEFAULT, [weakSelf] {
        if (auto self = weakSelf.lock(); self && self->m_presenter) {
            self->m_presenter->applyPendingTransactions(true);
        }
    });
    alert->AddAction(StringTable::Text("NO"), platform::AlertActionStyle::DEFAULT, [weakSelf] {
        if (auto self = weakSelf.lock(); self && self->m_presenter) {
            self->m_presenter->applyPendingTransactions(false);
        }
    });
    PresentViewController(alert, true);
}

void StoreViewController::onPackagesLoaded(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages)
{
    m_packages = packages;
    if (m_packageListView) {
        m_packageListView->onPackagesLoaded(packages);
    }
}

} // namespace zun
