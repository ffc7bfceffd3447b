#pragma once
// A product of the grid: title and subtitle, price, recommended badge,
// original or per-month price, saving, trial note and the purchase
// button's caption on its background. Made by the "ProductCollectionViewCell"
// nib (LoadFromNib); the outlets are subviews of the cell. Main thread.

#include "platform/uikit/app/CollectionView.h"
#include "platform/uikit/app/ImageView.h"
#include "platform/uikit/app/Label.h"

#include <string_view>

namespace zun {

class ProductCollectionViewCell final : public platform::CollectionViewCell {
public:
    static constexpr std::string_view NIB_NAME = "ProductCollectionViewCell";
    // The purchase button's own colour (an unavailable product's is grey).
    static constexpr platform::Color PURCHASE_BUTTON_COLOR{0.85, 0.55, 0.10, 1.0};

    static vmk::shared_ptr<ProductCollectionViewCell> LoadFromNib();

    platform::Label& productTitle() const { return *m_pProductTitle; }
    platform::Label& productSubTitle() const { return *m_pProductSubTitle; }
    platform::Label& trialPeriodLabel() const { return *m_pTrialPeriodLabel; }
    platform::Label& productPrice() const { return *m_pProductPrice; }
    platform::ImageView& recommendedIcon() const { return *m_pRecommendedIcon; }
    platform::Label& orginalProductPrice() const { return *m_pOrginalProductPrice; }
    platform::Label& purchaseButtonLabel() const { return *m_pPurchaseButtonLabel; }
    platform::Label& percentBenefit() const { return *m_pPercentBenefit; }
    platform::View& purchaseButtonBackground() const { return *m_pPurchaseButtonBackground; }

private:
    ProductCollectionViewCell() : platform::CollectionViewCell(platform::Rect{}) {}

    platform::Label* m_pProductTitle = nullptr;
    platform::Label* m_pProductSubTitle = nullptr;
    platform::Label* m_pTrialPeriodLabel = nullptr;
    platform::Label* m_pProductPrice = nullptr;
    platform::ImageView* m_pRecommendedIcon = nullptr;
    platform::Label* m_pOrginalProductPrice = nullptr;
    platform::Label* m_pPurchaseButtonLabel = nullptr;
    platform::Label* m_pPercentBenefit = nullptr;
    platform::View* m_pPurchaseButtonBackground = nullptr;
};

} // namespace zun
