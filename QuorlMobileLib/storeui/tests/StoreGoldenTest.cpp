#include "QuorlMobileLib/storeui/PackageItemsViewController.h"
#include "QuorlMobileLib/storeui/ProductCollectionViewCell.h"
#include "QuorlMobileLib/storeui/StoreViewController.h"
#include "QuorlMobileLib/storeui/tests/StoreUiFixtures.h"
#include "platform/coretext/fontmanager/FontManager.h"
#include "tests/support/golden/ViewTreeRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace zun {
namespace {

using storeui_test::MakePackage;
using storeui_test::MakeProduct;
using storeui_test::ProductDesc;

// The pictures' text: a free font of the system's (fonts-dejavu-core).
constexpr const char* TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class StorePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (platform::FontManager::GetRegisteredFontCount() == 0) {
            std::ifstream file(TEST_FONT, std::ios::binary);
            ASSERT_TRUE(file) << TEST_FONT << " is missing";
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            platform::PlatformError error;
            ASSERT_TRUE(platform::FontManager::RegisterFontForProcess(bytes.data(), bytes.size(), error));
        }
        storeui_test::UseScreen(1024, 768, platform::UserInterfaceIdiom::PAD);
    }
};

class NoDelegate final : public PackageItemsViewDelegate {
public:
    void onDisplayMessage(std::string_view, std::string_view) override {}
    void onItemPurchased(const QuorlProduct&) override {}
    void toggleProgressView(bool) override {}
    void toggleProgressView(bool, bool) override {}
};

TEST_F(StorePictures, AGridOfSavingsPerMonthPricesTrialsAndAnUnavailableProduct)
{
    // A membership: months as titles, so each has a price per month.
    const auto Months = [](const char* pTitle, const char* pPrice) {
        ProductDesc desc;
        desc.m_title = pTitle;
        desc.m_price = pPrice;
        desc.m_subscription = true;
        desc.m_subtitle = "months";
        return desc;
    };
    ProductDesc trial = Months("1", "9.99");
    trial.m_subtitle = "month";
    platform::ProductDiscount offer;
    offer.m_paymentMode = platform::ProductDiscount::FREE_TRIAL;
    offer.m_subscriptionPeriod = platform::SubscriptionPeriod{1, platform::SubscriptionPeriod::WEEK};
    trial.m_offer = offer;
    const ProductDesc half = Months("6", "59.94");
    ProductDesc year = Months("12", "99.99");
    year.m_recommended = true;
    ProductDesc unavailable = Months("3", "29.97");
    unavailable.m_available = false;

    auto delegate = vmk::make_shared<NoDelegate>();
    auto controller =
        vmk::make_shared<PackageItemsViewController>(vmk::weak_ptr<PackageItemsViewDelegate>(delegate));
    controller->setQuorlCategory(vmk::make_shared<QuorlCategory>(
        4, vmk::string("Membership"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        vmk::vector<vmk::shared_ptr<QuorlProduct>>{MakeProduct(trial), MakeProduct(half), MakeProduct(year),
                                                   MakeProduct(unavailable)}));
    const double width = UIDimensions::productWidth() * 2 + platform::CollectionView::ITEM_SPACING;
    const double height = UIDimensions::productHeight() * 2 + platform::CollectionView::ITEM_SPACING;
    auto grid = vmk::make_shared<platform::CollectionView>(platform::Rect{{}, {width, height}});
    grid->RegisterNib(
        ProductCollectionViewCell::NIB_NAME,
        [] { return vmk::shared_ptr<platform::CollectionViewCell>(ProductCollectionViewCell::LoadFromNib()); },
        PackageItemsViewController::REUSE_IDENTIFIER);
    grid->SetDataSource(controller.get());
    grid->SetDelegate(controller.get());
    controller->setCollectionView(grid);
    controller->viewDidLoad();
    grid->ReloadData();
    EXPECT_TRUE(golden::MatchesGolden("store/product-grid", golden::RenderViewTree(*grid)));
}

TEST_F(StorePictures, TwoCollapsedPackagesAreCentredOnThePadScreen)
{
    platform::ViewController game;
    const auto screen = StoreViewController::Present(&game, nullptr, 2 | 8, 0, nullptr);
    screen->onPackagesLoaded({MakePackage(2, "Coins", 4), MakePackage(8, "Bundles", 2)});
    platform::DrainMainQueue();
    EXPECT_EQ(screen->scrollViewLeftMargin().GetConstant(), 192.0);
    EXPECT_TRUE(golden::MatchesGolden("store/screen-two-packages", golden::RenderViewTree(*screen->GetView())));
    screen->dismiss();
    platform::DrainMainQueue();
}

} // namespace
} // namespace zun
