#pragma once
// The package carousel: fills the store screen's scroll view with one card
// per package, collapsed in a row, and expands every card when one is
// tapped (the tapped one grows in place first), or at once when a package's
// id is the screen's category mask. Forwards its grids' purchases,
// messages and progress calls to the screen. Never shown itself. Main
// thread; onPackagesLoaded may come from any thread.

#include "QuorlMobileLib/store/QuorlCategory.h"
#include "QuorlMobileLib/storeui/PackageItemsViewDelegate.h"
#include "QuorlMobileLib/storeui/PackageScrollViewDelegate.h"
#include "platform/uikit/app/ScrollView.h"
#include "platform/uikit/app/View.h"

#include <cstdint>

namespace zun {

class PackageCollectionViewCell;

class PackageScrollView final : public platform::View,
                                public platform::ScrollViewDelegate,
                                public PackageItemsViewDelegate {
public:
    // initWithScrollViewAndCategoryIDAndSelectedID:delegate:categoryID:selectedID:
    static vmk::shared_ptr<PackageScrollView> Create(vmk::shared_ptr<platform::ScrollView> scrollView,
                                                     vmk::weak_ptr<PackageScrollViewDelegate> delegate,
                                                     int64_t categoryID, int64_t selectedID);

    void onPackagesLoaded(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages);
    static vmk::vector<vmk::shared_ptr<QuorlCategory>>
    filterPackages(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages, int64_t categoryID);
    static int64_t getPositionForCategoryID(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages,
                                            int64_t categoryID);
    void displayPackages();
    void addCollapsedPackageViews();
    void removeCollapsedPackageViews();
    void onViewClicked(platform::View& card);
    void expandSelectedViewAndAlign(PackageCollectionViewCell& card);
    void expandRemainingViews(PackageCollectionViewCell& card);
    void loadData(const vmk::shared_ptr<QuorlCategory>& category, PackageCollectionViewCell& card);
    void collapsePackages();
    void collapsePackageViews();
    void collapseCell(PackageCollectionViewCell& card, int64_t position, const QuorlCategory& package);
    platform::Size scrollViewContentSize(float cardWidth) const;
    platform::Size scrollViewIntermediateContentSize() const;

    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void onDisplayMessage(std::string_view title, std::string_view message) override;
    void onItemPurchased(const QuorlProduct& product) override;
    void toggleProgressView(bool show) override;
    void toggleProgressView(bool show, bool blockUserInteraction) override;

    // The description's colour as "#RRGGBBAA" (opaque black for none).
    static vmk::string HexColor(const std::optional<platform::Color>& color);

    const vmk::shared_ptr<platform::ScrollView>& packageScrollView() const { return m_packageScrollView; }
    const vmk::vector<vmk::shared_ptr<QuorlCategory>>& quorlPackages() const { return m_quorlPackages; }
    bool isExpandedMode() const { return m_isExpandedMode != 0; }
    int64_t selectedViewId() const { return m_selectedViewId; }
    int64_t categoryID() const { return m_categoryID; }
    bool hasSelectedID() const { return m_selectedID; }
    // The card of package `index`, or null.
    PackageCollectionViewCell* cardAt(size_t index) const;
    // The page last come to rest on, shared by every carousel.
    static int64_t lastPage();

private:
    PackageScrollView() : platform::View(platform::Rect{}) {}

    vmk::weak_ptr<PackageScrollViewDelegate> m_delegate;
    vmk::shared_ptr<platform::ScrollView> m_packageScrollView;
    vmk::vector<vmk::shared_ptr<QuorlCategory>> m_quorlPackages;
    uint8_t m_isExpandedMode = 0;
    int64_t m_selectedViewId = 0;
    int64_t m_categoryID = 0;
    bool m_selectedID = false;
};

} // namespace zun
