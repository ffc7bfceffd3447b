#include "QuorlMobileLib/storeui/PackageScrollView.h"

#include "QuorlMobileLib/store/QuorlProduct.h"
#include "QuorlMobileLib/storeui/HtmlImporter.h"
#include "QuorlMobileLib/storeui/ImageDownloader.h"
#include "QuorlMobileLib/storeui/PackageCollectionViewCell.h"
#include "QuorlMobileLib/storeui/ProductCollectionViewCell.h"
#include "QuorlMobileLib/storeui/StringTable.h"
#include "QuorlMobileLib/storeui/UIDimensions.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/uikit/app/ViewAnimation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace zun {

namespace {

// Below this many products the grid shows them all.
constexpr size_t MORE_PRODUCTS_MINIMUM = 4;
constexpr double MORE_PRODUCTS_WIDTH_SHARE = 0.8;
constexpr double ALIGN_OFFSET = 2.0;

int64_t g_lastPage = 0;

vmk::shared_ptr<PackageCollectionViewCell> AsCard(const vmk::shared_ptr<platform::View>& view)
{
    return vmk::shared_ptr<PackageCollectionViewCell>(vmk::dynamic_pointer_cast<PackageCollectionViewCell>(view));
}

} // namespace

vmk::shared_ptr<PackageScrollView> PackageScrollView::Create(vmk::shared_ptr<platform::ScrollView> scrollView,
                                                             vmk::weak_ptr<PackageScrollViewDelegate> delegate,
                                                             int64_t categoryID, int64_t selectedID)
{
    vmk::shared_ptr<PackageScrollView> carousel(new PackageScrollView());
    carousel->m_packageScrollView = std::move(scrollView);
    carousel->m_delegate = std::move(delegate);
    if (carousel->m_packageScrollView) {
        carousel->m_packageScrollView->SetDelegate(carousel.get());
    }
    carousel->m_categoryID = categoryID;
    carousel->m_selectedID = selectedID != 0;
    return carousel;
}

int64_t PackageScrollView::lastPage()
{
    return g_lastPage;
}

PackageCollectionViewCell* PackageScrollView::cardAt(size_t index) const
{
    if (!m_packageScrollView || index >= m_packageScrollView->GetSubviews().size()) {
        return nullptr;
    }
    return dynamic_cast<PackageCollectionViewCell*>(m_packageScrollView->GetSubviews()[index].get());
}

vmk::vector<vmk::shared_ptr<QuorlCategory>>
PackageScrollView::filterPackages(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages, int64_t categoryID)
{
    vmk::vector<vmk::shared_ptr<QuorlCategory>> filtered;
    for (const vmk::shared_ptr<QuorlCategory>& package : packages) {
        if ((package->categoryID() & categoryID) != 0) {
            filtered.push_back(package);
        }
    }
    return filtered.empty() ? packages : filtered;
}

int64_t PackageScrollView::getPositionForCategoryID(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages,
                                                    int64_t categoryID)
{
    for (size_t i = 0; i < packages.size(); ++i) {
        if (packages[i]->categoryID() == categoryID) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

void PackageScrollView::onPackagesLoaded(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages)
{
    m_quorlPackages = filterPackages(packages, m_categoryID);
    const int64_t count = static_cast<int64_t>(m_quorlPackages.size());
    if (std::popcount(static_cast<uint32_t>(m_categoryID)) != 1 && count <= 2) {
        if (vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock()) {
            delegate->adjustCollapsedMargin(1, count);
        }
    }
    displayPackages();
}

void PackageScrollView::displayPackages()
{
    vmk::weak_ptr<platform::View> weakSelf = weak_from_this();
    platform::DispatchToMain([weakSelf] {
        vmk::shared_ptr<platform::View> self = weakSelf.lock();
        if (!self) {
            return;
        }
        auto* pCarousel = static_cast<PackageScrollView*>(self.get());
        if (!pCarousel->m_packageScrollView) {
            return;
        }
        pCarousel->m_packageScrollView->SetPagingEnabled(false);
        pCarousel->removeCollapsedPackageViews();
        pCarousel->addCollapsedPackageViews();
        const int64_t position = getPositionForCategoryID(pCarousel->m_quorlPackages, pCarousel->m_categoryID);
        if (position >= 0) {
            if (PackageCollectionViewCell* pCard = pCarousel->cardAt(static_cast<size_t>(position))) {
                pCarousel->expandSelectedViewAndAlign(*pCard);
                pCarousel->expandRemainingViews(*pCard);
                pCarousel->m_isExpandedMode = 1;
            }
        }
    });
}

void PackageScrollView::removeCollapsedPackageViews()
{
    const vmk::vector<vmk::shared_ptr<platform::View>> cards = m_packageScrollView->GetSubviews();
    for (const vmk::shared_ptr<platform::View>& card : cards) {
        card->RemoveFromSuperview();
    }
    m_isExpandedMode = 0;
}

void PackageScrollView::addCollapsedPackageViews()
{
    const double collapsedWidth = UIDimensions::packageCollapsedWidth();
    const double spacing = UIDimensions::packageSpacing();
    const double height = UIDimensions::packageHeight();
    vmk::weak_ptr<platform::View> weakSelf = weak_from_this();
    for (size_t i = 0; i < m_quorlPackages.size(); ++i) {
        const QuorlCategory& package = *m_quorlPackages[i];
        vmk::shared_ptr<PackageCollectionViewCell> card = PackageCollectionViewCell::LoadFromNib();
        card->SetFrame(platform::Rect{{(collapsedWidth + spacing) * static_cast<double>(i), 0.0},
                                      {collapsedWidth, height}});
        card->SetTag(static_cast<int64_t>(i));
        card->AddTapRecognizer(
            [weakSelf](platform::View& tapped) {
                if (vmk::shared_ptr<platform::View> self = weakSelf.lock()) {
                    static_cast<PackageScrollView*>(self.get())->onViewClicked(tapped);
                }
            },
            false);
        card->SetUserInteractionEnabled(true);
        card->packageTitle().SetHidden(true);
        card->packageDescription().SetHidden(true);
        card->packageDescriptionBackground().SetHidden(true);
        card->legalText().SetHidden(true);
        card->termsCondition().SetHidden(true);
        card->privacyPolicy().SetHidden(true);
        card->productCollectionView()->SetHidden(true);
        card->collapseDetailsView().SetHidden(false);
        card->collapsedTitle().SetText(StringTable::UpperCase(package.name().value_or(vmk::string())));
        card->shortDescription().SetText(package.shortDescription().value_or(vmk::string()));
        card->shortDescription().SizeToFit();
        ImageDownloader::Load(card->packageBackground(), package.imageCollapsed(), "placeholder.png");
        m_packageScrollView->AddSubview(card);
        card->LayoutIfNeeded();
    }
    m_packageScrollView->SetContentSize(scrollViewContentSize(static_cast<float>(collapsedWidth)));
}

void PackageScrollView::onViewClicked(platform::View& card)
{
    if (m_isExpandedMode != 0) {
        return;
    }
    auto* pCard = dynamic_cast<PackageCollectionViewCell*>(&card);
    if (pCard == nullptr) {
        return;
    }
    m_isExpandedMode = 1;
    vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock();
    if (delegate) {
        delegate->adjustCollapsedMargin(0, static_cast<int64_t>(m_quorlPackages.size()));
    }
    expandSelectedViewAndAlign(*pCard);
    if (delegate) {
        delegate->onPackageExpandCollapse(true);
    }
    expandRemainingViews(*pCard);
}

void PackageScrollView::expandSelectedViewAndAlign(PackageCollectionViewCell& card)
{
    const double collapsedWidth = UIDimensions::packageCollapsedWidth();
    const double expandedWidth = UIDimensions::packageExpandedWidth();
    const double height = UIDimensions::packageHeight();
    const double selectedDuration = UIDimensions::selectedItemExpandDuration();
    const double remainingDuration = UIDimensions::remainingItemsExpandDuration();
    m_selectedViewId = card.GetTag();
    m_packageScrollView->SetContentSize(scrollViewIntermediateContentSize());
    const vmk::vector<vmk::shared_ptr<platform::View>> cards = m_packageScrollView->GetSubviews();
    for (size_t i = cards.size(); i > 0; --i) {
        const vmk::shared_ptr<platform::View>& view = cards[i - 1];
        const platform::Point origin = view->GetFrame().origin;
        const int64_t tag = view->GetTag();
        if (tag > card.GetTag()) {
            platform::ViewAnimation::Animate(
                remainingDuration, remainingDuration, platform::AnimationCurve::LINEAR,
                [&] {
                    view->SetFrame(platform::Rect{{origin.x + expandedWidth - collapsedWidth, origin.y},
                                                  {collapsedWidth, height}});
                },
                nullptr);
        } else if (tag < card.GetTag()) {
            platform::ViewAnimation::Animate(
                remainingDuration, remainingDuration, platform::AnimationCurve::LINEAR,
                [&] { view->SetFrame(platform::Rect{origin, {collapsedWidth, height}}); }, nullptr);
        } else {
            vmk::shared_ptr<PackageCollectionViewCell> tapped = AsCard(view);
            if (!tapped || i - 1 >= m_quorlPackages.size()) {
                continue;
            }
            const vmk::shared_ptr<QuorlCategory> package = m_quorlPackages[i - 1];
            loadData(package, *tapped);
            vmk::weak_ptr<platform::View> weakSelf = weak_from_this();
            vmk::weak_ptr<platform::View> weakCard = view;
            platform::ViewAnimation::Animate(
                selectedDuration, 0.0, platform::AnimationCurve::LINEAR,
                [&] { view->SetFrame(platform::Rect{origin, {expandedWidth, height}}); },
                [weakSelf, weakCard, package](bool) {
                    vmk::shared_ptr<platform::View> self = weakSelf.lock();
                    vmk::shared_ptr<PackageCollectionViewCell> grown = AsCard(weakCard.lock());
                    if (!self || !grown) {
                        return;
                    }
                    auto* pCarousel = static_cast<PackageScrollView*>(self.get());
                    pCarousel->loadData(package, *grown);
                    pCarousel->m_packageScrollView->ScrollRectToVisible(grown->GetFrame(), true);
                    pCarousel->m_packageScrollView->SetContentOffset(
                        platform::Point{grown->GetFrame().origin.x - ALIGN_OFFSET, 0.0}, true);
                });
        }
    }
}

void PackageScrollView::expandRemainingViews(PackageCollectionViewCell& card)
{
    const double expandedWidth = UIDimensions::packageExpandedWidth();
    const double spacing = UIDimensions::packageSpacing();
    const double height = UIDimensions::packageHeight();
    m_packageScrollView->SetContentSize(scrollViewContentSize(static_cast<float>(expandedWidth)));
    m_packageScrollView->SetPagingEnabled(true);
    const vmk::vector<vmk::shared_ptr<platform::View>> cards = m_packageScrollView->GetSubviews();
    for (size_t i = 0; i < cards.size() && i < m_quorlPackages.size(); ++i) {
        if (vmk::shared_ptr<PackageCollectionViewCell> each = AsCard(cards[i])) {
            loadData(m_quorlPackages[i], *each);
        }
        cards[i]->SetFrame(platform::Rect{{(expandedWidth + spacing) * static_cast<double>(i),
                                           cards[i]->GetFrame().origin.y},
                                          {expandedWidth, height}});
        cards[i]->LayoutIfNeeded();
        m_packageScrollView->ScrollRectToVisible(card.GetFrame(), false);
    }
    m_packageScrollView->SetContentOffset(platform::Point{card.GetFrame().origin.x - ALIGN_OFFSET, 0.0}, false);
}

vmk::string PackageScrollView::HexColor(const std::optional<platform::Color>& color)
{
    const platform::Color shown = color.value_or(platform::Color::Black());
    const auto Component = [](double value) {
        const float scaled = static_cast<float>(value * 255.0);
        return static_cast<unsigned long>(std::lround(std::clamp(scaled, 0.0f, 255.0f)));
    };
    char text[16];
    snprintf(text, sizeof(text), "#%02lX%02lX%02lX%02lX", Component(shown.red), Component(shown.green),
             Component(shown.blue), Component(shown.alpha));
    return text;
}

void PackageScrollView::loadData(const vmk::shared_ptr<QuorlCategory>& category, PackageCollectionViewCell& card)
{
    card.packageTitle().SetHidden(false);
    card.packageDescription().SetHidden(false);
    card.packageDescriptionBackground().SetHidden(false);
    if (category->categoryID() == 1 || category->categoryID() == 4) {
        card.legalText().SetText(
            StringTable::Text(category->categoryID() == 1 ? "LEGAL_BONDS_TEXT" : "LEGAL_MEMBERSHIP_TEXT"));
        card.legalText().SetHidden(false);
    }
    card.termsCondition().SetTitle(StringTable::Text("TERMS_AND_CONDITIONS"));
    card.privacyPolicy().SetTitle(StringTable::Text("PRIVACY_POLICY"));
    for (platform::Button* pLink : {&card.termsCondition(), &card.privacyPolicy()}) {
        pLink->GetTitleLabel().SizeToFit();
        pLink->SetHidden(false);
    }
    card.productCollectionView()->SetHidden(false);
    card.collapseDetailsView().SetHidden(true);
    card.packageTitle().SetText(StringTable::UpperCase(category->name().value_or(vmk::string())));

    platform::Label& description = card.packageDescription();
    char style[512];
    snprintf(style, sizeof(style), "<style>body{font-family: '%s'; font-size:%fpx; color:%s}</style>",
             description.GetFontName().c_str(), static_cast<double>(UIDimensions::packageDescriptionFontSize()),
             HexColor(description.GetTextColor()).c_str());
    vmk::string html = style;
    html += category->longDescription().value_or(vmk::string());
    description.SizeToFit();
    description.SetAttributedText(HtmlImporter::Import(html));

    ImageDownloader::Load(card.packageBackground(), category->imageExpanded(), "expanded_placeholder.png");
    card.productsViewRightSpace().SetConstant(UIDimensions::productListRightSpace());

    platform::View& control = card.showMoreProductsView();
    if (category->products().size() < MORE_PRODUCTS_MINIMUM) {
        control.SetHidden(true);
    } else {
        platform::Rect frame = control.GetFrame();
        frame.size = platform::Size{UIDimensions::productWidth() * MORE_PRODUCTS_WIDTH_SHARE,
                                    UIDimensions::productHeight()};
        control.SetFrame(frame);
        card.showMoreProductsLeadingSpace().SetConstant(UIDimensions::moreProductsLeftMargin());
        card.showMoreProductsTopSpace().SetConstant(UIDimensions::productListTopSpace());
        card.showMoreProductsTrailingSpace().SetConstant(UIDimensions::moreProductsRightMargin());
        card.showMoreProductsBottomSpace().SetConstant(UIDimensions::moreProductsBottomMargin());
        control.SetHidden(false);
    }

    if (!card.itemsViewController()) {
        vmk::shared_ptr<PackageItemsViewController> controller = vmk::make_shared<PackageItemsViewController>(
            vmk::weak_ptr<PackageItemsViewDelegate>(
                vmk::static_pointer_cast<PackageScrollView>(shared_from_this())));
        card.setItemsViewController(controller);
        const vmk::shared_ptr<platform::CollectionView>& grid = card.productCollectionView();
        grid->RegisterNib(
            ProductCollectionViewCell::NIB_NAME,
            [] { return vmk::shared_ptr<platform::CollectionViewCell>(ProductCollectionViewCell::LoadFromNib()); },
            PackageItemsViewController::REUSE_IDENTIFIER);
        controller->setQuorlCategory(category);
        grid->SetNewFlowLayout();
        grid->SetDataSource(controller.get());
        grid->SetDelegate(controller.get());
        controller->setCollectionView(grid);
        controller->viewDidLoad();
    }
}

void PackageScrollView::collapsePackages()
{
    m_isExpandedMode = 0;
    if (!m_packageScrollView) {
        return;
    }
    m_packageScrollView->SetPagingEnabled(false);
    m_packageScrollView->SetContentSize(scrollViewContentSize(UIDimensions::packageCollapsedWidth()));
    collapsePackageViews();
    if (vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock()) {
        delegate->onPackageExpandCollapse(false);
    }
}

void PackageScrollView::collapsePackageViews()
{
    if (vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock()) {
        delegate->adjustCollapsedMargin(1, static_cast<int64_t>(m_quorlPackages.size()));
    }
    const vmk::vector<vmk::shared_ptr<platform::View>> cards = m_packageScrollView->GetSubviews();
    for (size_t i = 0; i < cards.size() && i < m_quorlPackages.size(); ++i) {
        if (vmk::shared_ptr<PackageCollectionViewCell> card = AsCard(cards[i])) {
            collapseCell(*card, static_cast<int64_t>(i), *m_quorlPackages[i]);
        }
    }
}

void PackageScrollView::collapseCell(PackageCollectionViewCell& card, int64_t position, const QuorlCategory& package)
{
    card.showMoreProductBtn().SetTag(1);
    card.hideRevealProducts(card.showMoreProductBtn());
    card.packageTitle().SetHidden(true);
    card.packageDescription().SetHidden(true);
    card.packageDescriptionBackground().SetHidden(true);
    card.legalText().SetHidden(true);
    card.termsCondition().SetHidden(true);
    card.privacyPolicy().SetHidden(true);
    card.showMoreProductsView().SetHidden(true);
    card.productCollectionView()->SetHidden(true);
    card.collapseDetailsView().SetHidden(false);
    card.collapsedTitle().SetText(StringTable::UpperCase(package.name().value_or(vmk::string())));
    card.shortDescription().SetText(package.shortDescription().value_or(vmk::string()));
    card.shortDescription().SizeToFit();
    ImageDownloader::Load(card.packageBackground(), package.imageCollapsed(), "collapsed_placeholder.png");
    const double collapsedWidth = UIDimensions::packageCollapsedWidth();
    const platform::Rect target{
        {(collapsedWidth + UIDimensions::packageSpacing()) * static_cast<double>(position), 0.0},
        {collapsedWidth, UIDimensions::packageHeight()}};
    platform::ViewAnimation::AnimateWithSpring(1.0, 0.0, 0.7, 0.2, [&] { card.SetFrame(target); }, nullptr);
}

platform::Size PackageScrollView::scrollViewContentSize(float cardWidth) const
{
    const float spacing = UIDimensions::packageSpacing();
    const float count = static_cast<float>(m_quorlPackages.size());
    return platform::Size{(spacing + cardWidth) * count, UIDimensions::packageHeight()};
}

platform::Size PackageScrollView::scrollViewIntermediateContentSize() const
{
    const float collapsedWidth = UIDimensions::packageCollapsedWidth();
    const float expandedWidth = UIDimensions::packageExpandedWidth();
    const float count = static_cast<float>(m_quorlPackages.size());
    return platform::Size{(collapsedWidth + UIDimensions::packageSpacing()) * count - 1.0f + expandedWidth -
                              collapsedWidth,
                          UIDimensions::packageHeight()};
}

void PackageScrollView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    const double width = scrollView.GetFrame().size.width;
    if (width <= 0.0) {
        return;
    }
    const float page = std::round(static_cast<float>(scrollView.GetContentOffset().x / width));
    const auto whole = static_cast<int64_t>(page);
    if (whole != g_lastPage) {
        g_lastPage = whole;
        m_selectedViewId = whole;
    }
}

void PackageScrollView::onDisplayMessage(std::string_view title, std::string_view message)
{
    if (vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock()) {
        delegate->onDisplayMessage(title, message);
    }
}

void PackageScrollView::onItemPurchased(const QuorlProduct& product)
{
    if (vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock()) {
        delegate->onItemPurchased(product);
    }
}

void PackageScrollView::toggleProgressView(bool show)
{
    if (vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock()) {
        delegate->toggleProgressView(show);
    }
}

void PackageScrollView::toggleProgressView(bool show, bool blockUserInteraction)
{
    if (vmk::shared_ptr<PackageScrollViewDelegate> delegate = m_delegate.lock()) {
        delegate->toggleProgressView(show, blockUserInteraction);
    }
}

} // namespace zun
