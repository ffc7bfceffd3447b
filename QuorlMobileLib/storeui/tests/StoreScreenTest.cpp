#include "QuorlMobileLib/storeui/ImageDownloader.h"
#include "QuorlMobileLib/storeui/StoreViewController.h"
#include "QuorlMobileLib/storeui/tests/StoreUiFixtures.h"
#include "platform/uikit/app/AlertController.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

using storeui_test::MakePackage;
using storeui_test::UseScreen;

class StoreScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseScreen(1024, 768, platform::UserInterfaceIdiom::PAD);
        m_screen = StoreViewController::Present(&m_game, nullptr, 1 | 2 | 4 | 8, 0, nullptr);
        platform::DrainMainQueue();
    }

    void TearDown() override
    {
        if (StoreViewController::Current()) {
            StoreViewController::Current()->dismiss();
        }
        platform::DrainMainQueue();
    }

    platform::ViewController m_game;
    vmk::shared_ptr<StoreViewController> m_screen;
};

TEST_F(StoreScreen, EachAppearanceSetsTheConstraintsFromTheMetricsAndFadesInTheCloseButton)
{
    StoreViewController& screen = *m_screen;
    EXPECT_EQ(screen.scrollViewLeftMargin().GetConstant(), UIDimensions::packageLeftMargin());
    EXPECT_EQ(screen.scrollViewRightMargin().GetConstant(), UIDimensions::packageRightMargin());
    EXPECT_EQ(screen.scrollViewTopMargin().GetConstant(), UIDimensions::packageScrollTopMargin());
    EXPECT_EQ(screen.logoTopMargin().GetConstant(), UIDimensions::logoTopMargin());
    EXPECT_EQ(screen.homeButtonLeftMargin().GetConstant(), UIDimensions::packageLeftMargin());
    EXPECT_EQ(screen.closeButtonRightMargin().GetConstant(), UIDimensions::packageLeftMargin());
    EXPECT_EQ(screen.packageScrollView()->GetFrame().origin.x, UIDimensions::packageLeftMargin());
    ASSERT_TRUE(screen.packageListView());
    EXPECT_EQ(screen.packageListView()->packageScrollView(), screen.packageScrollView());
    EXPECT_EQ(screen.packageListView()->categoryID(), 15);
    EXPECT_FALSE(screen.closeButton().IsHidden());

    platform::ViewAnimation::ClearRecorded();
    const auto previousCarousel = screen.packageListView();
    screen.viewDidAppear();
    EXPECT_NE(screen.packageListView(), previousCarousel) << "a new carousel at each appearance";
    ASSERT_FALSE(platform::ViewAnimation::GetRecorded().empty());
    const platform::AnimationRecord fade = platform::ViewAnimation::GetRecorded().back();
    EXPECT_EQ(fade.m_duration, 1.0);
    EXPECT_EQ(fade.m_delay, 0.0);
    EXPECT_EQ(fade.m_curve, platform::AnimationCurve::LINEAR);
    EXPECT_EQ(screen.closeButton().GetAlpha(), 1.0);
}

TEST_F(StoreScreen, TheCollapseButtonShowsOrHidesWhenTheHalfSecondEnds)
{
    platform::View& button = m_screen->collapseButtonView();
    EXPECT_TRUE(button.IsHidden());
    platform::ViewAnimation::ClearRecorded();
    m_screen->onPackageExpandCollapse(true);
    EXPECT_EQ(platform::ViewAnimation::GetRecorded().back().m_duration, 0.5);
    EXPECT_TRUE(button.IsHidden());
    EXPECT_EQ(button.GetAlpha(), 0.0);
    platform::DrainMainQueue();
    EXPECT_FALSE(button.IsHidden());
    EXPECT_EQ(button.GetAlpha(), 1.0);

    m_screen->onPackageExpandCollapse(false);
    EXPECT_FALSE(button.IsHidden());
    platform::DrainMainQueue();
    EXPECT_TRUE(button.IsHidden());
    EXPECT_EQ(button.GetAlpha(), 0.0);
}

TEST_F(StoreScreen, OneOrTwoCollapsedPackagesAreCentred)
{
    struct Case {
        uint8_t m_collapsed;
        int64_t m_count;
        double m_left;
        double m_right;
        double m_duration;
    };
    const double left = UIDimensions::packageLeftMargin();
    const double right = UIDimensions::packageRightMargin();
    // (1024 - (300 + 20) x 2 + 1) / 2 and (1024 - 320 + 1) / 2, truncated.
    const Case cases[] = {{1, 2, 192, 192, 1.0}, {1, 1, 352, 352, 1.0}, {1, 3, left, right, 1.0},
                          {0, 2, left, right, 0.5}, {0, 1, left, right, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_collapsed) + " " + std::to_string(c.m_count));
        platform::ViewAnimation::ClearRecorded();
        m_screen->adjustCollapsedMargin(c.m_collapsed, c.m_count);
        EXPECT_TRUE(platform::ViewAnimation::GetRecorded().empty()) << "done on the main queue";
        platform::DrainMainQueue();
        EXPECT_EQ(m_screen->scrollViewLeftMargin().GetConstant(), c.m_left);
        EXPECT_EQ(m_screen->scrollViewRightMargin().GetConstant(), c.m_right);
        EXPECT_EQ(m_screen->packageScrollView()->GetFrame().origin.x, c.m_left);
        ASSERT_EQ(platform::ViewAnimation::GetRecorded().size(), 1u);
        EXPECT_EQ(platform::ViewAnimation::GetRecorded()[0].m_duration, c.m_duration);
    }
}

TEST_F(StoreScreen, PackagesReachTheCarouselAndLeavingCollapsesIt)
{
    m_screen->onPackagesLoaded({MakePackage(2, "Coins", 4), MakePackage(8, "Bundles", 2)});
    platform::DrainMainQueue();
    ASSERT_EQ(m_screen->packageScrollView()->GetSubviews().size(), 2u);
    EXPECT_EQ(m_screen->scrollViewLeftMargin().GetConstant(), 192.0) << "two packages of several bits are centred";

    m_screen->packageScrollView()->GetSubviews()[0]->Tap();
    platform::DrainMainQueue();
    EXPECT_TRUE(m_screen->packageListView()->isExpandedMode());
    EXPECT_FALSE(m_screen->collapseButtonView().IsHidden());
    EXPECT_EQ(m_screen->scrollViewLeftMargin().GetConstant(), UIDimensions::packageLeftMargin());

    m_screen->collapseButton().SendTap();
    platform::DrainMainQueue();
    EXPECT_FALSE(m_screen->packageListView()->isExpandedMode());
    EXPECT_TRUE(m_screen->collapseButtonView().IsHidden());

    m_screen->packageScrollView()->GetSubviews()[1]->Tap();
    const auto carousel = m_screen->packageListView();
    m_screen->homeButton().SendTap();
    EXPECT_FALSE(carousel->isExpandedMode()) << "collapsed before the screen leaves";
    EXPECT_FALSE(StoreViewController::Current());
}

TEST_F(StoreScreen, TheProgressOverlayTakesTouchesOnlyWhenAsked)
{
    m_screen->toggleProgressView(true, false);
    EXPECT_EQ(m_screen->progressOverlay(), nullptr) << "shown on the main queue";
    platform::DrainMainQueue();
    ASSERT_NE(m_screen->progressOverlay(), nullptr);
    EXPECT_FALSE(m_screen->progressOverlay()->IsHidden());
    EXPECT_FALSE(m_screen->progressOverlay()->IsUserInteractionEnabled());
    m_screen->toggleProgressView(true);
    platform::DrainMainQueue();
    EXPECT_TRUE(m_screen->progressOverlay()->IsUserInteractionEnabled());
    EXPECT_TRUE(m_screen->isProgressBlocking());
    m_screen->toggleProgressView(false);
    platform::DrainMainQueue();
    EXPECT_TRUE(m_screen->progressOverlay()->IsHidden());
    EXPECT_FALSE(m_screen->isProgressShown());
}

TEST_F(StoreScreen, AlertsShowTheTableTexts)
{
    m_screen->onDisplayMessage("ERROR", "NO_NETWORK");
    const auto& alert = m_screen->GetPresentedViewController();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->GetTitle(), "Error");
    EXPECT_EQ(alert->GetMessage(), "No network connection. The store opens once you are back online.");
    ASSERT_EQ(alert->GetActions().size(), 1u);
    EXPECT_EQ(alert->GetActions()[0].m_title, "OK");
    alert->ChooseAction(0);

    m_screen->onIncompleteTransactionsAvailable();
    const auto& prompt = m_screen->GetPresentedViewController();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->GetTitle(), "Pending purchases");
    ASSERT_EQ(prompt->GetActions().size(), 2u);
    EXPECT_EQ(prompt->GetActions()[0].m_title, "Yes");
    EXPECT_EQ(prompt->GetActions()[1].m_title, "No");
}

TEST_F(StoreScreen, ShopImagesOnlyComeFromHttpsAddresses)
{
    m_screen->onShopLoadedWithBackground(vmk::string("http://images.invalid/background.png"), std::nullopt);
    EXPECT_EQ(ImageDownloader::PendingCount(), 0u) << "nothing fetched over plain http";
    EXPECT_EQ(m_screen->storeBackground()->GetImageName(), "collapsed_placeholder.png");
    EXPECT_FALSE(m_screen->storeBackground()->IsActivityIndicatorShown());
    ASSERT_TRUE(m_screen->logo()->GetImage());
    EXPECT_EQ(m_screen->logo()->GetImageName(), "collapsed_placeholder.png");
}

} // namespace
} // namespace zun
