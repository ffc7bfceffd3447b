#pragma once
// The product grid of an expanded package card: data source and layout
// delegate of the card's collection view, one cell per product of the
// package. Computes each product's price per unit once, for the savings
// the cells show, and hands purchases and messages to its carousel. Made
// and kept by its card. Main thread.

#include "QuorlMobileLib/store/QuorlCategory.h"
#include "QuorlMobileLib/storeui/PackageItemsViewDelegate.h"
#include "platform/foundation/decimal/DecimalNumber.h"
#include "platform/uikit/app/CollectionView.h"
#include "platform/uikit/app/Label.h"
#include "platform/uikit/app/ViewController.h"

#include <cstdint>

namespace zun {

class ProductCollectionViewCell;

class PackageItemsViewController final : public platform::ViewController,
                                         public platform::CollectionViewDataSource,
                                         public platform::CollectionViewDelegateFlowLayout,
                                         public ToggleProgressViewDelegate {
public:
    static constexpr std::string_view REUSE_IDENTIFIER = "Product Cell";
    static constexpr std::string_view TITLE_FONT = "PFBagueSansPro-Black";
    static constexpr std::string_view SUBTITLE_FONT = "PFBagueSansPro-Thin";
    static constexpr double TITLE_FONT_SIZE = 22.0;
    static constexpr double SUBTITLE_FONT_SIZE = 14.0;

    // initWithDelegate:
    explicit PackageItemsViewController(vmk::weak_ptr<PackageItemsViewDelegate> delegate);

    static bool canShowSavings(int64_t categoryID) { return categoryID != 1; }

    void viewDidLoad();
    void hideRevealMoreProducts(bool showMoreProducts);
    // The largest title size, from the minimum title font size down, at
    // which every product's title fits the label's width less 18 points.
    double findFontSizeforLabel(const platform::Label& label) const;
    void dismissView();

    int64_t numberOfSectionsInCollectionView(platform::CollectionView& collectionView) override;
    int64_t numberOfItemsInSection(platform::CollectionView& collectionView, int64_t section) override;
    vmk::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                                         platform::IndexPath indexPath) override;
    platform::Size sizeForItemAtIndexPath(platform::CollectionView& collectionView,
                                          platform::IndexPath indexPath) override;
    bool shouldSelectItemAtIndexPath(platform::CollectionView& collectionView,
                                     platform::IndexPath indexPath) override;
    void didSelectItemAtIndexPath(platform::CollectionView& collectionView, platform::IndexPath indexPath) override;

    void toggleProgressView(bool show) override;
    void toggleProgressView(bool show, bool blockUserInteraction) override;

    void setQuorlCategory(vmk::shared_ptr<QuorlCategory> category) { m_quorlCategory = std::move(category); }
    const vmk::shared_ptr<QuorlCategory>& quorlCategory() const { return m_quorlCategory; }
    void setCollectionView(vmk::shared_ptr<platform::CollectionView> view) { m_collectionView = std::move(view); }
    const vmk::shared_ptr<platform::CollectionView>& collectionView() const { return m_collectionView; }
    const vmk::vector<vmk::shared_ptr<QuorlProduct>>& products() const { return m_products; }
    const vmk::vector<platform::DecimalNumber>& productRatios() const { return m_productRatios; }
    bool calculatedRatios() const { return m_calculatedRatios; }
    const platform::DecimalNumber& maximumPricePerUnit() const { return m_maximumPricePerUnit; }
    bool showMoreProducts() const { return m_showMoreProducts; }

    // Fills a cell for `product` (the cell set-up of the grid).
    void configureCell(ProductCollectionViewCell& cell, const QuorlProduct& product) const;

private:
    vmk::weak_ptr<PackageItemsViewDelegate> m_delegate;
    vmk::vector<vmk::shared_ptr<QuorlProduct>> m_products;
    vmk::vector<platform::DecimalNumber> m_productRatios;
    bool m_calculatedRatios = false;
    platform::DecimalNumber m_maximumPricePerUnit;
    bool m_showMoreProducts = false;
    vmk::shared_ptr<QuorlCategory> m_quorlCategory;
    vmk::shared_ptr<platform::CollectionView> m_collectionView;
};

} // namespace zun
