#include "QuorlMobileLib/storeui/ProductCollectionViewCell.h"

#include "QuorlMobileLib/storeui/UIDimensions.h"

namespace zun {

namespace {

// The nib's colours.
constexpr platform::Color CELL_COLOR{0.11, 0.12, 0.16, 1.0};
constexpr platform::Color SAVING_COLOR{0.20, 0.65, 0.30, 1.0};
constexpr platform::Color BADGE_COLOR{0.90, 0.75, 0.20, 1.0};
constexpr platform::Color MUTED_TEXT{0.75, 0.75, 0.78, 1.0};

template <typename T>
T* AddCellOutlet(platform::View& parent, const platform::Rect& frame)
{
    vmk::shared_ptr<T> view = vmk::make_shared<T>(frame);
    T* pView = view.get();
    parent.AddSubview(view);
    return pView;
}

platform::Label* AddCellLabel(platform::View& parent, const platform::Rect& frame, double fontSize,
                          const platform::Color& color)
{
    platform::Label* pLabel = AddCellOutlet<platform::Label>(parent, frame);
    pLabel->SetFont("PFBagueSansPro-Black", fontSize);
    pLabel->SetTextColor(color);
    pLabel->SetAlignment(platform::TextAlignment::CENTER);
    return pLabel;
}

} // namespace

vmk::shared_ptr<ProductCollectionViewCell> ProductCollectionViewCell::LoadFromNib()
{
    vmk::shared_ptr<ProductCollectionViewCell> cell(new ProductCollectionViewCell());
    // Laid out on the product cell's size; fractions keep it whole on every
    // metrics list.
    const double w = UIDimensions::productWidth();
    const double h = UIDimensions::productHeight();
    cell->SetFrame(platform::Rect{{}, {w, h}});
    cell->SetBackgroundColor(CELL_COLOR);
    const auto Row = [&](double top, double height) {
        return platform::Rect{{w * 0.05, h * top}, {w * 0.9, h * height}};
    };
    cell->m_pProductTitle = AddCellLabel(*cell, Row(0.04, 0.24), 22.0, platform::Color::White());
    cell->m_pProductSubTitle = AddCellLabel(*cell, Row(0.28, 0.08), 11.0, MUTED_TEXT);
    cell->m_pTrialPeriodLabel = AddCellLabel(*cell, Row(0.36, 0.1), 11.0, SAVING_COLOR);
    cell->m_pProductPrice = AddCellLabel(*cell, Row(0.46, 0.14), 16.0, platform::Color::White());
    cell->m_pOrginalProductPrice = AddCellLabel(*cell, Row(0.6, 0.1), 10.0, MUTED_TEXT);
    cell->m_pPercentBenefit = AddCellLabel(*cell, Row(0.7, 0.1), 11.0, SAVING_COLOR);
    cell->m_pRecommendedIcon =
        AddCellOutlet<platform::ImageView>(*cell, platform::Rect{{w * 0.8, 0.0}, {w * 0.2, w * 0.2}});
    cell->m_pRecommendedIcon->SetBackgroundColor(BADGE_COLOR);
    cell->m_pPurchaseButtonBackground =
        AddCellOutlet<platform::View>(*cell, platform::Rect{{w * 0.08, h * 0.82}, {w * 0.84, h * 0.14}});
    cell->m_pPurchaseButtonBackground->SetBackgroundColor(PURCHASE_BUTTON_COLOR);
    cell->m_pPurchaseButtonLabel =
        AddCellLabel(*cell->m_pPurchaseButtonBackground, platform::Rect{{0.0, 0.0}, {w * 0.84, h * 0.14}}, 12.0,
                 platform::Color::White());
    return cell;
}

} // namespace zun
