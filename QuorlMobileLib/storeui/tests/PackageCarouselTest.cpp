#include "QuorlMobileLib/storeui/PackageCollectionViewCell.h"
#include "QuorlMobileLib/storeui/PackageScrollView.h"
#include "QuorlMobileLib/storeui/tests/StoreUiFixtures.h"
#include "platform/uikit/openurl/SystemURLOpener.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

using storeui_test::MakePackage;
using storeui_test::UseScreen;

class RecordingScreen final : public PackageScrollViewDelegate {
public:
    void onDisplayMessage(std::string_view title, std::string_view) override { m_calls.push_back("message " + std::string(title)); }
    void onPackageExpandCollapse(bool expanded) override { m_calls.push_back(expanded ? "expanded" : "collapsed"); }
    void onItemPurchased(const QuorlProduct& product) override
    {
        m_calls.push_back("buy " + std::string(product.productId().value_or(vmk::string()).c_str()));
    }
    void adjustCollapsedMargin(uint8_t collapsed, int64_t count) override
    {
        m_calls.push_back("margins " + std::to_string(collapsed) + " " + std::to_string(count));
    }
    void toggleProgressView(bool show) override { m_calls.push_back(show ? "progress" : "no progress"); }
    void toggleProgressView(bool show, bool) override { m_calls.push_back(show ? "progress" : "no progress"); }

    std::vector<std::string> m_calls;
};

class PackageCarousel : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseScreen(1024, 768, platform::UserInterfaceIdiom::PAD);
        m_catalogue = {MakePackage(1, "Bonds", 3), MakePackage(2, "Coins", 4), MakePackage(4, "Membership", 2),
                       MakePackage(8, "Bundles", 6)};
    }

    vmk::shared_ptr<PackageScrollView> Show(int64_t mask)
    {
        vmk::shared_ptr<PackageScrollView> carousel = PackageScrollView::Create(
            m_scrollView, vmk::weak_ptr<PackageScrollViewDelegate>(m_screen), mask, 0);
        carousel->onPackagesLoaded(m_catalogue);
        platform::DrainMainQueue();
        return carousel;
    }

    PackageCollectionViewCell& Card(size_t index) const
    {
        return *static_cast<PackageCollectionViewCell*>(m_scrollView->GetSubviews().at(index).get());
    }

    vmk::vector<vmk::shared_ptr<QuorlCategory>> m_catalogue;
    vmk::shared_ptr<platform::ScrollView> m_scrollView =
        vmk::make_shared<platform::ScrollView>(platform::Rect{{32, 120}, {960, 560}});
    vmk::shared_ptr<RecordingScreen> m_screen = vmk::make_shared<RecordingScreen>();
};

TEST_F(PackageCarousel, TheMaskChoosesThePackagesAndTheirFirstState)
{
    struct Case {
        const char* m_name;
        int64_t m_mask;
        std::vector<std::string> m_names;
        bool m_expanded;
        std::vector<std::string> m_calls;
    };
    const Case cases[] = {
        {"no match shows every package", 64, {"BONDS", "COINS", "MEMBERSHIP", "BUNDLES"}, false, {}},
        {"one bit and an exact id expands at once", 4, {"MEMBERSHIP"}, true, {}},
        {"several bits with two matches are centred", 1 | 8, {"BONDS", "BUNDLES"}, false, {"margins 1 2"}},
        {"several bits with three matches", 1 | 2 | 8, {"BONDS", "COINS", "BUNDLES"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_screen->m_calls.clear();
        const auto carousel = Show(c.m_mask);
        ASSERT_EQ(m_scrollView->GetSubviews().size(), c.m_names.size());
        for (size_t i = 0; i < c.m_names.size(); ++i) {
            EXPECT_EQ(Card(i).GetTag(), static_cast<int64_t>(i));
            EXPECT_EQ(Card(i).collapsedTitle().GetText(), c.m_names[i].c_str());
            EXPECT_EQ(Card(i).collapseDetailsView().IsHidden(), c.m_expanded);
            EXPECT_EQ(Card(i).productCollectionView()->IsHidden(), !c.m_expanded);
        }
        EXPECT_EQ(carousel->isExpandedMode(), c.m_expanded);
        EXPECT_EQ(m_scrollView->IsPagingEnabled(), c.m_expanded);
        EXPECT_EQ(m_screen->m_calls, c.m_calls) << "an expansion from the mask tells the screen nothing";
    }
}

TEST_F(PackageCarousel, FilterAndPositionFollowTheBits)
{
    EXPECT_EQ(PackageScrollView::filterPackages(m_catalogue, 2 | 4).size(), 2u);
    EXPECT_EQ(PackageScrollView::filterPackages(m_catalogue, 0).size(), 4u);
    EXPECT_EQ(PackageScrollView::getPositionForCategoryID(m_catalogue, 8), 3);
    EXPECT_EQ(PackageScrollView::getPositionForCategoryID(m_catalogue, 8 | 1), -1);
}

TEST_F(PackageCarousel, ATapExpandsEveryCardAndAlignsTheTappedOne)
{
    const auto carousel = Show(0);
    const double collapsed = UIDimensions::packageCollapsedWidth();
    const double expanded = UIDimensions::packageExpandedWidth();
    const double spacing = UIDimensions::packageSpacing();
    EXPECT_EQ(Card(2).GetFrame().origin.x, (collapsed + spacing) * 2);
    EXPECT_EQ(m_scrollView->GetContentSize().width, (spacing + collapsed) * 4);
    m_screen->m_calls.clear();
    platform::ViewAnimation::ClearRecorded();

    Card(2).Tap();
    EXPECT_EQ(m_screen->m_calls, (std::vector<std::string>{"margins 0 4", "expanded"}));
    EXPECT_TRUE(carousel->isExpandedMode());
    EXPECT_EQ(carousel->selectedViewId(), 2);
    EXPECT_TRUE(m_scrollView->IsPagingEnabled());
    EXPECT_EQ(m_scrollView->GetContentSize().width, (spacing + expanded) * 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Card(i).GetFrame().origin.x, (expanded + spacing) * static_cast<double>(i));
        EXPECT_EQ(Card(i).GetFrame().size.width, expanded);
        EXPECT_FALSE(Card(i).packageTitle().IsHidden());
    }
    EXPECT_EQ(m_scrollView->GetContentOffset().x, (expanded + spacing) * 2 - 2);
    // Three cards moved after a delay, the tapped one grew at once.
    const auto& animations = platform::ViewAnimation::GetRecorded();
    ASSERT_EQ(animations.size(), 4u);
    size_t delayed = 0;
    for (const platform::AnimationRecord& animation : animations) {
        EXPECT_EQ(animation.m_curve, platform::AnimationCurve::LINEAR);
        delayed += animation.m_delay > 0.0 ? 1 : 0;
    }
    EXPECT_EQ(delayed, 3u);

    m_screen->m_calls.clear();
    Card(0).Tap();
    EXPECT_TRUE(m_screen->m_calls.empty()) << "taps are ignored while expanded";
    platform::DrainMainQueue();
    EXPECT_EQ(m_scrollView->GetContentOffset().x, (expanded + spacing) * 2 - 2);

    // The first card aligns at -2.
    const auto again = Show(0);
    Card(0).Tap();
    EXPECT_EQ(m_scrollView->GetContentOffset().x, -2.0);
}

TEST_F(PackageCarousel, ExpandedCardsShowTheirPackage)
{
    m_catalogue[1]->setLongDescription(vmk::string("<p>Coins <i>buy</i> things</p><img src='https://x/y.png'>"));
    const auto carousel = Show(0);
    Card(0).Tap();
    struct Case {
        size_t m_card;
        const char* m_legal;
        bool m_moreProducts;
    };
    for (const Case& c : {Case{0, "Bonds are bound to the account that buys them and cannot be refunded.", false},
                          Case{1, nullptr, true}, Case{2, "Membership renews automatically until cancelled in the "
                                                          "store settings.", false},
                          Case{3, nullptr, true}}) {
        SCOPED_TRACE(c.m_card);
        PackageCollectionViewCell& card = Card(c.m_card);
        EXPECT_EQ(card.legalText().IsHidden(), c.m_legal == nullptr);
        if (c.m_legal != nullptr) {
            EXPECT_EQ(card.legalText().GetText(), c.m_legal);
        }
        EXPECT_EQ(card.showMoreProductsView().IsHidden(), !c.m_moreProducts);
        if (c.m_moreProducts) {
            EXPECT_FLOAT_EQ(card.showMoreProductsView().GetFrame().size.width, UIDimensions::productWidth() * 0.8);
            EXPECT_FLOAT_EQ(card.showMoreProductsView().GetFrame().size.height, UIDimensions::productHeight());
            EXPECT_EQ(card.showMoreProductsTopSpace().GetConstant(), UIDimensions::productListTopSpace());
        }
        EXPECT_EQ(card.termsCondition().GetTitle(), "Terms and conditions");
        EXPECT_FALSE(card.privacyPolicy().IsHidden());
        EXPECT_EQ(card.productsViewRightSpace().GetConstant(), UIDimensions::productListRightSpace());
        ASSERT_TRUE(card.itemsViewController());
        EXPECT_EQ(card.productCollectionView()->GetRegisteredNibName("Product Cell"), "ProductCollectionViewCell");
        EXPECT_EQ(card.productCollectionView()->GetDataSource(), card.itemsViewController().get());
    }
    const platform::AttributedText& description = *Card(1).packageDescription().GetAttributedText();
    EXPECT_EQ(description.GetString(), "Coins buy things");
    EXPECT_EQ(description.m_runs[0].m_pointSize, UIDimensions::packageDescriptionFontSize());
    EXPECT_EQ(description.m_runs[0].m_color, platform::Color::White());
    EXPECT_TRUE(description.m_runs[1].m_italic);
    EXPECT_EQ(Card(1).packageBackground()->GetImageName(), "expanded_placeholder.png");
    ASSERT_TRUE(Card(1).packageBackground()->GetImage());
    EXPECT_EQ(Card(1).packageBackground()->GetImage()->m_width, 8u);

    // The grid's purchases reach the screen through the carousel.
    const vmk::shared_ptr<platform::CollectionView>& grid = Card(1).productCollectionView();
    grid->ReloadData();
    m_screen->m_calls.clear();
    grid->SelectItem(platform::IndexPath{0, 1});
    EXPECT_EQ(m_screen->m_calls, std::vector<std::string>{"buy id.200"});
}

TEST_F(PackageCarousel, CollapsingReturnsEveryCardToFewerProducts)
{
    const auto carousel = Show(0);
    Card(1).Tap();
    platform::DrainMainQueue();
    platform::Button& more = Card(1).showMoreProductBtn();
    more.SendTap();
    EXPECT_FALSE(more.IsEnabled()) << "no second animation before the first ends";
    EXPECT_EQ(Card(1).plusMark().GetText(), "-");
    EXPECT_EQ(Card(1).morePackageText().GetText(), "FEWER");
    EXPECT_EQ(Card(1).packageTitleTopSpace().GetConstant(), -300.0);
    EXPECT_EQ(Card(1).productsViewTopSpace().GetConstant(), UIDimensions::productListExpandedTopSpace());
    EXPECT_TRUE(Card(1).itemsViewController()->showMoreProducts());
    platform::DrainMainQueue();
    EXPECT_TRUE(more.IsEnabled());
    EXPECT_EQ(more.GetTag(), 1);

    m_screen->m_calls.clear();
    carousel->collapsePackages();
    EXPECT_EQ(m_screen->m_calls, (std::vector<std::string>{"margins 1 4", "collapsed"}));
    EXPECT_FALSE(carousel->isExpandedMode());
    EXPECT_FALSE(m_scrollView->IsPagingEnabled());
    EXPECT_EQ(Card(1).plusMark().GetText(), "+");
    EXPECT_EQ(Card(1).morePackageText().GetText(), "MORE");
    EXPECT_EQ(Card(1).packageTitleTopSpace().GetConstant(), 12.0);
    EXPECT_EQ(Card(1).packageDescriptionTopSpace().GetConstant(), 48.0);
    EXPECT_TRUE(Card(1).showMoreProductsView().IsHidden());
    EXPECT_TRUE(Card(1).packageTitle().IsHidden());
    EXPECT_FALSE(Card(1).collapseDetailsView().IsHidden());
    EXPECT_EQ(Card(3).GetFrame().origin.x, (UIDimensions::packageCollapsedWidth() + UIDimensions::packageSpacing()) * 3);
    EXPECT_EQ(Card(1).packageBackground()->GetImageName(), "collapsed_placeholder.png");
    platform::DrainMainQueue();
    EXPECT_EQ(more.GetTag(), 0);
    EXPECT_TRUE(more.IsEnabled());
    EXPECT_FALSE(Card(1).itemsViewController()->showMoreProducts());
    Card(1).Tap();
    EXPECT_TRUE(carousel->isExpandedMode()) << "collapsed cards take taps again";
}

TEST_F(PackageCarousel, PagingRecordsThePageComeToRest)
{
    const auto carousel = Show(0);
    Card(0).Tap();
    const double width = m_scrollView->GetFrame().size.width;
    m_scrollView->EndScrolling(platform::Point{width * 2.5, 0});
    EXPECT_EQ(carousel->selectedViewId(), 3) << "halves away from zero";
    EXPECT_EQ(PackageScrollView::lastPage(), 3);
    m_scrollView->EndScrolling(platform::Point{width * 1.2, 0});
    EXPECT_EQ(carousel->selectedViewId(), 1);
}

TEST_F(PackageCarousel, DescriptionColoursAreHexTextAndLinksOpenTheSite)
{
    EXPECT_EQ(PackageScrollView::HexColor(platform::Color::White()), "#FFFFFFFF");
    EXPECT_EQ(PackageScrollView::HexColor(std::nullopt), "#000000FF");
    EXPECT_EQ(PackageScrollView::HexColor(platform::Color{0.5, 0.25, 1.0, 0.5}), "#8040FF80") << "halves round up";
    platform::SetURLOpenerProgram("/bin/true");
    const auto carousel = Show(0);
    Card(0).Tap();
    platform::TakeOpenedURLs();
    Card(0).termsCondition().SendTap();
    Card(0).privacyPolicy().SendTap();
    const auto opened = platform::TakeOpenedURLs();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], vmk::string(PackageCollectionViewCell::WEB_SITE) + "/terms");
    EXPECT_EQ(opened[1], vmk::string(PackageCollectionViewCell::WEB_SITE) + "/terms/privacy");
    platform::SetURLOpenerProgram(nullptr);
}

} // namespace
} // namespace zun
