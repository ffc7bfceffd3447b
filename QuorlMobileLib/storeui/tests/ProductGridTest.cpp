#include "QuorlMobileLib/storeui/PackageItemsViewController.h"
#include "QuorlMobileLib/storeui/ProductCollectionViewCell.h"
#include "QuorlMobileLib/storeui/tests/StoreUiFixtures.h"

#include <gtest/gtest.h>

namespace zun {
namespace {

using storeui_test::Decimal;
using storeui_test::MakeProduct;
using storeui_test::ProductDesc;
using storeui_test::UseScreen;

class RecordingItemsDelegate final : public PackageItemsViewDelegate {
public:
    void onDisplayMessage(std::string_view title, std::string_view message) override
    {
        m_messages.push_back(std::string(title) + "|" + std::string(message));
    }
    void onItemPurchased(const QuorlProduct& product) override
    {
        m_purchased.push_back(product.productId().value_or(vmk::string()).c_str());
    }
    void toggleProgressView(bool show) override { m_progress.push_back(show ? "show" : "hide"); }
    void toggleProgressView(bool show, bool block) override
    {
        m_progress.push_back(std::string(show ? "show" : "hide") + (block ? " blocking" : ""));
    }

    std::vector<std::string> m_messages;
    std::vector<std::string> m_purchased;
    std::vector<std::string> m_progress;
};

struct Grid {
    vmk::shared_ptr<RecordingItemsDelegate> m_delegate = vmk::make_shared<RecordingItemsDelegate>();
    vmk::shared_ptr<PackageItemsViewController> m_controller;
    vmk::shared_ptr<platform::CollectionView> m_view =
        vmk::make_shared<platform::CollectionView>(platform::Rect{{}, {600, 400}});

    Grid(int64_t categoryID, const std::vector<ProductDesc>& products)
    {
        m_controller = vmk::make_shared<PackageItemsViewController>(
            vmk::weak_ptr<PackageItemsViewDelegate>(m_delegate));
        vmk::vector<vmk::shared_ptr<QuorlProduct>> list;
        for (const ProductDesc& desc : products) {
            list.push_back(MakeProduct(desc));
        }
        m_controller->setQuorlCategory(vmk::make_shared<QuorlCategory>(categoryID, vmk::string("Pack"), std::nullopt,
                                                                       std::nullopt, std::nullopt, std::nullopt,
                                                                       std::move(list)));
        m_view->RegisterNib(
            ProductCollectionViewCell::NIB_NAME,
            [] { return vmk::shared_ptr<platform::CollectionViewCell>(ProductCollectionViewCell::LoadFromNib()); },
            PackageItemsViewController::REUSE_IDENTIFIER);
        m_view->SetDataSource(m_controller.get());
        m_view->SetDelegate(m_controller.get());
        m_controller->setCollectionView(m_view);
        m_controller->viewDidLoad();
        m_view->ReloadData();
    }

    ProductCollectionViewCell& Cell(size_t index) const
    {
        return *static_cast<ProductCollectionViewCell*>(m_view->GetCells().at(index).get());
    }
};

class ProductGrid : public ::testing::Test {
protected:
    void SetUp() override { UseScreen(1024, 768, platform::UserInterfaceIdiom::PAD); }
};

TEST_F(ProductGrid, PricesPerUnitGiveEachCellItsSaving)
{
    ProductDesc small;
    small.m_title = "100";
    small.m_price = "1.00";
    ProductDesc large;
    large.m_title = "500";
    large.m_price = "4.00";
    large.m_recommended = true;
    const Grid grid(2, {small, large});
    ASSERT_TRUE(grid.m_controller->calculatedRatios());
    ASSERT_EQ(grid.m_controller->productRatios().size(), 2u);
    EXPECT_EQ(grid.m_controller->productRatios()[0], Decimal("0.01"));
    EXPECT_EQ(grid.m_controller->productRatios()[1], Decimal("0.008"));
    EXPECT_EQ(grid.m_controller->maximumPricePerUnit(), Decimal("0.01"));

    ASSERT_EQ(grid.m_view->GetCells().size(), 2u);
    EXPECT_TRUE(grid.Cell(0).percentBenefit().IsHidden()) << "full price equals its price";
    EXPECT_FALSE(grid.Cell(1).percentBenefit().IsHidden());
    EXPECT_EQ(grid.Cell(1).percentBenefit().GetText(), "Save 20%");
    EXPECT_TRUE(grid.Cell(0).recommendedIcon().IsHidden());
    EXPECT_FALSE(grid.Cell(1).recommendedIcon().IsHidden());
    EXPECT_EQ(grid.Cell(1).productPrice().GetText(), "$4.00");
    EXPECT_EQ(grid.Cell(1).purchaseButtonLabel().GetText(), "Buy now");
    EXPECT_EQ(grid.Cell(1).productTitle().GetShownText(), "500 COINS");
    const auto& runs = grid.Cell(1).productTitle().GetAttributedText()->m_runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].m_fontName, "PFBagueSansPro-Black");
    EXPECT_EQ(runs[0].m_pointSize, 22.0);
    EXPECT_EQ(runs[0].m_alignment, platform::TextAlignment::CENTER);
    EXPECT_EQ(runs[1].m_fontName, "PFBagueSansPro-Thin");
    EXPECT_EQ(runs[1].m_pointSize, 14.0);
    EXPECT_EQ(grid.Cell(1).GetFrame().size.width, UIDimensions::productWidth());
    EXPECT_EQ(grid.Cell(1).GetFrame().size.height, UIDimensions::productHeight());
}

TEST_F(ProductGrid, SavingsNeedEveryTitleANumberAndAnotherCategoryThanBonds)
{
    ProductDesc small;
    small.m_title = "100";
    small.m_price = "1.00";
    ProductDesc large;
    large.m_title = "500";
    large.m_price = "4.00";
    ProductDesc named;
    named.m_title = "Starter pack";
    named.m_price = "2.00";
    struct Case {
        const char* m_name;
        int64_t m_category;
        std::vector<ProductDesc> m_products;
    };
    const Case cases[] = {{"a title that is no number", 2, {small, large, named}},
                          {"bonds", 1, {small, large}},
                          {"a number followed by words", 2, {small, [&] {
                               ProductDesc d = large;
                               d.m_title = "500 coins";
                               return d;
                           }()}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        const Grid grid(c.m_category, c.m_products);
        EXPECT_FALSE(grid.m_controller->calculatedRatios());
        for (size_t i = 0; i < c.m_products.size(); ++i) {
            EXPECT_TRUE(grid.Cell(i).percentBenefit().IsHidden());
        }
    }
}

TEST_F(ProductGrid, SubscriptionsShowAPerMonthPriceRoundedUp)
{
    struct Case {
        const char* m_title;
        const char* m_price;
        const char* m_shown;
    };
    const Case cases[] = {{"6", "59.94", "$9.99 per month"}, {"3", "10.00", "$3.34 per month"}, {"1", "9.99", nullptr},
                          {"12 MONTHS", "100", "$8.34 per month"}, {"Gold", "9.99", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_title);
        ProductDesc desc;
        desc.m_title = c.m_title;
        desc.m_price = c.m_price;
        desc.m_subscription = true;
        const Grid grid(4, {desc});
        const platform::Label& label = grid.Cell(0).orginalProductPrice();
        EXPECT_EQ(label.IsHidden(), c.m_shown == nullptr);
        if (c.m_shown != nullptr) {
            EXPECT_EQ(label.GetText(), c.m_shown);
        }
        EXPECT_EQ(grid.Cell(0).purchaseButtonLabel().GetText(), "Start now");
    }
}

TEST_F(ProductGrid, IntroductoryOffersChangeTheCaptions)
{
    struct Case {
        const char* m_name;
        uint64_t m_mode;
        uint64_t m_unit;
        uint64_t m_periods;
        const char* m_trial;
        const char* m_original;
        const char* m_button;
    };
    const Case cases[] = {
        {"one week free", platform::ProductDiscount::FREE_TRIAL, platform::SubscriptionPeriod::WEEK, 1,
         " + 1 week free ", nullptr, "Start free trial"},
        {"three days free", platform::ProductDiscount::FREE_TRIAL, platform::SubscriptionPeriod::DAY, 3,
         " + 3 days free ", nullptr, "Start free trial"},
        {"two months free", platform::ProductDiscount::FREE_TRIAL, platform::SubscriptionPeriod::MONTH, 2,
         " + 2 months free ", nullptr, "Start free trial"},
        {"a year free", platform::ProductDiscount::FREE_TRIAL, platform::SubscriptionPeriod::YEAR, 1,
         " + 1 year free ", nullptr, "Start free trial"},
        {"pay as you go", platform::ProductDiscount::PAY_AS_YOU_GO, platform::SubscriptionPeriod::MONTH, 1, nullptr,
         "Normally $1.99", "Start now"},
        {"pay up front", platform::ProductDiscount::PAY_UP_FRONT, platform::SubscriptionPeriod::MONTH, 1, nullptr,
         "Normally $1.99", "Start now"},
        {"another mode", 7, platform::SubscriptionPeriod::MONTH, 1, nullptr, nullptr, "Start now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        ProductDesc desc;
        desc.m_title = "1";
        desc.m_price = "4.99";
        desc.m_subscription = true;
        platform::ProductDiscount offer;
        offer.m_price = Decimal("1.99");
        offer.m_paymentMode = c.m_mode;
        offer.m_numberOfPeriods = c.m_periods;
        offer.m_subscriptionPeriod = platform::SubscriptionPeriod{1, c.m_unit};
        desc.m_offer = offer;
        const Grid grid(4, {desc});
        const ProductCollectionViewCell& cell = grid.Cell(0);
        EXPECT_EQ(cell.trialPeriodLabel().IsHidden(), c.m_trial == nullptr);
        if (c.m_trial != nullptr) {
            EXPECT_EQ(cell.trialPeriodLabel().GetText(), c.m_trial);
        }
        EXPECT_EQ(cell.orginalProductPrice().IsHidden(), c.m_original == nullptr);
        if (c.m_original != nullptr) {
            EXPECT_EQ(cell.orginalProductPrice().GetText(), c.m_original);
        }
        EXPECT_EQ(cell.purchaseButtonLabel().GetText(), c.m_button);
    }
}

TEST_F(ProductGrid, SelectionBuysAnAvailableProductAndExplainsAnUnavailableOne)
{
    ProductDesc available;
    available.m_title = "100";
    ProductDesc unavailable;
    unavailable.m_title = "200";
    unavailable.m_available = false;
    Grid grid(2, {available, unavailable});
    EXPECT_EQ(grid.Cell(1).purchaseButtonLabel().GetText(), "Unavailable");
    EXPECT_EQ(grid.Cell(1).purchaseButtonBackground().GetBackgroundColor(), platform::Color::DarkGray());
    EXPECT_EQ(grid.Cell(0).purchaseButtonBackground().GetBackgroundColor(),
              ProductCollectionViewCell::PURCHASE_BUTTON_COLOR);

    grid.m_view->SelectItem(platform::IndexPath{0, 1});
    EXPECT_TRUE(grid.m_delegate->m_purchased.empty());
    EXPECT_EQ(grid.m_delegate->m_messages, std::vector<std::string>{"PRODUCT_UNAVAILABLE|SUBS_UNAVAILABLE_MESSAGE"});
    grid.m_view->SelectItem(platform::IndexPath{0, 0});
    EXPECT_EQ(grid.m_delegate->m_purchased, std::vector<std::string>{"id.100"});

    grid.m_controller->toggleProgressView(true);
    grid.m_controller->toggleProgressView(false, false);
    EXPECT_EQ(grid.m_delegate->m_progress, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(ProductGrid, AReusedCellStartsFromThePlainState)
{
    ProductDesc trial;
    trial.m_title = "1";
    trial.m_subscription = true;
    trial.m_available = false;
    platform::ProductDiscount offer;
    offer.m_paymentMode = platform::ProductDiscount::FREE_TRIAL;
    trial.m_offer = offer;
    Grid grid(2, {trial});
    ASSERT_FALSE(grid.Cell(0).trialPeriodLabel().IsHidden());
    // The same cell, now for a plain product.
    const vmk::shared_ptr<platform::CollectionViewCell> cell = grid.m_view->GetCells()[0];
    grid.m_controller->configureCell(static_cast<ProductCollectionViewCell&>(*cell), *MakeProduct(ProductDesc{}));
    EXPECT_TRUE(grid.Cell(0).trialPeriodLabel().IsHidden());
    EXPECT_EQ(grid.Cell(0).purchaseButtonBackground().GetBackgroundColor(),
              ProductCollectionViewCell::PURCHASE_BUTTON_COLOR);
    EXPECT_EQ(grid.Cell(0).purchaseButtonLabel().GetText(), "Buy now");
}

TEST_F(ProductGrid, MoreProductsReloadsTheGridAndTheTitleSizeFitsEveryTitle)
{
    ProductDesc a;
    a.m_title = "1";
    ProductDesc b;
    b.m_title = "1000000";
    Grid grid(2, {a, b});
    const uint32_t invalidations = grid.m_view->GetLayoutInvalidationCount();
    grid.m_controller->hideRevealMoreProducts(true);
    EXPECT_TRUE(grid.m_controller->showMoreProducts());
    EXPECT_EQ(grid.m_view->GetLayoutInvalidationCount(), invalidations + 1);
    EXPECT_EQ(grid.m_view->GetCells().size(), 2u) << "the grid always holds every product";

    // With no font registered each character counts 0.6 em: seven
    // characters fit 100 - 18 points from 19 points down.
    platform::Label label(platform::Rect{{}, {100, 30}});
    EXPECT_DOUBLE_EQ(grid.m_controller->findFontSizeforLabel(label), 19.0);
    platform::Label wide(platform::Rect{{}, {1000, 30}});
    EXPECT_DOUBLE_EQ(grid.m_controller->findFontSizeforLabel(wide), UIDimensions::productCellMinimumFontSize());
}

} // namespace
} // namespace zun
