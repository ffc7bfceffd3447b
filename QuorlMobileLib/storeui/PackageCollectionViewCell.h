#pragma once
// A package card of the carousel. Collapsed it shows the package's name,
// short description and collapsed image; expanded, the name, the
// description made from HTML, a legal notice for some packages, the terms
// and privacy links, the product grid and a control that shows more of the
// grid by moving it up. Made by the "PackageCollectionViewCell" nib
// (LoadFromNib), whose outlets are subviews of the card and whose
// constraints the card's layout reads. Main thread.

#include "QuorlMobileLib/storeui/PackageItemsViewController.h"
#include "platform/uikit/app/Button.h"
#include "platform/uikit/app/CollectionView.h"
#include "platform/uikit/app/ImageView.h"
#include "platform/uikit/app/Label.h"
#include "platform/uikit/app/LayoutConstraint.h"

#include <string_view>

namespace zun {

class PackageCollectionViewCell final : public platform::CollectionViewCell {
public:
    static constexpr std::string_view NIB_NAME = "PackageCollectionViewCell";
    // Where the terms and privacy links lead; the maker's site.
    static constexpr std::string_view WEB_SITE = "https://www.quorl.example";
    static constexpr std::string_view TERMS_PATH = "/terms";
    static constexpr std::string_view PRIVACY_PATH = "/terms/privacy";

    // The nib's first object, after awakeFromNib.
    static vmk::shared_ptr<PackageCollectionViewCell> LoadFromNib();

    void awakeFromNib();
    void hideRevealProducts(platform::Button& button);
    void showMoreProducts(platform::Button& button);
    void showFewerProducts(platform::Button& button);
    void handleTerms();
    void handlePrivacy();

    const vmk::shared_ptr<PackageItemsViewController>& itemsViewController() const { return m_itemsViewController; }
    void setItemsViewController(vmk::shared_ptr<PackageItemsViewController> controller)
    {
        m_itemsViewController = std::move(controller);
    }

    const vmk::shared_ptr<platform::ImageView>& packageBackground() const { return m_packageBackground; }
    platform::Label& packageTitle() const { return *m_pPackageTitle; }
    platform::Label& packageDescriptionBackground() const { return *m_pPackageDescriptionBackground; }
    platform::Label& legalText() const { return *m_pLegalText; }
    platform::Button& termsCondition() const { return *m_pTermsCondition; }
    platform::Button& privacyPolicy() const { return *m_pPrivacyPolicy; }
    platform::Label& packageDescription() const { return *m_pPackageDescription; }
    const vmk::shared_ptr<platform::CollectionView>& productCollectionView() const { return m_productCollectionView; }
    platform::View& collapseDetailsView() const { return *m_pCollapseDetailsView; }
    platform::Label& collapsedTitle() const { return *m_pCollapsedTitle; }
    platform::Label& shortDescription() const { return *m_pShortDescription; }
    platform::View& showMoreProductsView() const { return *m_pShowMoreProducts; }
    platform::LayoutConstraint& showMoreProductsLeadingSpace() { return m_showMoreProductsLeadingSpace; }
    platform::LayoutConstraint& showMoreProductsTrailingSpace() { return m_showMoreProductsTrailingSpace; }
    platform::LayoutConstraint& showMoreProductsTopSpace() { return m_showMoreProductsTopSpace; }
    platform::LayoutConstraint& showMoreProductsBottomSpace() { return m_showMoreProductsBottomSpace; }
    platform::LayoutConstraint& productsViewRightSpace() { return m_productsViewRightSpace; }
    platform::LayoutConstraint& productsViewTopSpace() { return m_productsViewTopSpace; }
    platform::LayoutConstraint& packageTitleTopSpace() { return m_packageTitleTopSpace; }
    platform::LayoutConstraint& packageDescriptionTopSpace() { return m_packageDescriptionTopSpace; }
    platform::LayoutConstraint& legalTextHeightOffset() { return m_legalTextHeightOffset; }
    platform::Label& morePackageText() const { return *m_pMorePackageText; }
    platform::Label& plusMark() const { return *m_pPlusMark; }
    platform::Button& showMoreProductBtn() const { return *m_pShowMoreProductBtn; }

protected:
    // Places the outlets from the card's size and its constraints.
    void LayoutSubviews() override;

private:
    PackageCollectionViewCell() : platform::CollectionViewCell(platform::Rect{}) {}
    void OpenPage(std::string_view path);

    vmk::shared_ptr<PackageItemsViewController> m_itemsViewController;
    // Shared with the image downloader, which may answer after a reload.
    vmk::shared_ptr<platform::ImageView> m_packageBackground;
    vmk::shared_ptr<platform::CollectionView> m_productCollectionView;
    platform::Label* m_pPackageTitle = nullptr;
    platform::Label* m_pPackageDescriptionBackground = nullptr;
    platform::Label* m_pLegalText = nullptr;
    platform::Button* m_pTermsCondition = nullptr;
    platform::Button* m_pPrivacyPolicy = nullptr;
    platform::Label* m_pPackageDescription = nullptr;
    platform::View* m_pCollapseDetailsView = nullptr;
    platform::Label* m_pCollapsedTitle = nullptr;
    platform::Label* m_pShortDescription = nullptr;
    platform::View* m_pShowMoreProducts = nullptr;
    platform::LayoutConstraint m_showMoreProductsLeadingSpace;
    platform::LayoutConstraint m_showMoreProductsTrailingSpace;
    platform::LayoutConstraint m_showMoreProductsTopSpace;
    platform::LayoutConstraint m_showMoreProductsBottomSpace;
    platform::LayoutConstraint m_productsViewRightSpace;
    platform::LayoutConstraint m_productsViewTopSpace;
    platform::LayoutConstraint m_packageTitleTopSpace{12.0};
    platform::LayoutConstraint m_packageDescriptionTopSpace{48.0};
    platform::LayoutConstraint m_legalTextHeightOffset;
    platform::Label* m_pMorePackageText = nullptr;
    platform::Label* m_pPlusMark = nullptr;
    platform::Button* m_pShowMoreProductBtn = nullptr;
};

} // namespace zun
