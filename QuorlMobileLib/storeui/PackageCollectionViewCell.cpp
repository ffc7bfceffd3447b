#include "QuorlMobileLib/storeui/PackageCollectionViewCell.h"

#include "QuorlMobileLib/storeui/StringTable.h"
#include "QuorlMobileLib/storeui/UIDimensions.h"
#include "QuorlMobileLib/storeui/UILabelQuorl.h"
#include "platform/uikit/app/ViewAnimation.h"
#include "platform/uikit/openurl/SystemURLOpener.h"

namespace zun {

namespace {

constexpr platform::Color CARD_COLOR{0.08, 0.09, 0.12, 1.0};
constexpr platform::Color BACKDROP_COLOR{0.0, 0.0, 0.0, 0.55};
constexpr platform::Color CONTROL_COLOR{0.85, 0.55, 0.10, 1.0};
constexpr platform::Color LINK_COLOR{0.55, 0.75, 1.0, 1.0};
constexpr double SPRING_DURATION = 1.0;
constexpr double TITLE_HEIGHT = 30.0;
constexpr double DESCRIPTION_HEIGHT = 90.0;
constexpr double LINKS_HEIGHT = 16.0;

template <typename T>
T* AddCardOutlet(platform::View& parent)
{
    vmk::shared_ptr<T> view = vmk::make_shared<T>(platform::Rect{});
    T* pView = view.get();
    parent.AddSubview(view);
    return pView;
}

platform::Label* AddCardLabel(platform::View& parent, std::string_view font, double size, const platform::Color& color)
{
    platform::Label* pLabel = AddCardOutlet<platform::Label>(parent);
    pLabel->SetFont(font, size);
    pLabel->SetTextColor(color);
    return pLabel;
}

} // namespace

vmk::shared_ptr<PackageCollectionViewCell> PackageCollectionViewCell::LoadFromNib()
{
    vmk::shared_ptr<PackageCollectionViewCell> card(new PackageCollectionViewCell());
    card->SetBackgroundColor(CARD_COLOR);
    card->m_packageBackground = vmk::make_shared<platform::ImageView>(platform::Rect{});
    card->AddSubview(card->m_packageBackground);
    card->m_pPackageDescriptionBackground = AddCardLabel(*card, "PFBagueSansPro-Thin", 12.0, platform::Color::White());
    card->m_pPackageDescriptionBackground->SetBackgroundColor(BACKDROP_COLOR);
    card->m_pPackageTitle = AddCardLabel(*card, "PFBagueSansPro-Black", 24.0, platform::Color::White());
    card->m_pPackageDescription = AddCardLabel(*card, "PFBagueSansPro-Thin", 12.0, platform::Color::White());
    card->m_pLegalText = AddCardLabel(*card, "PFBagueSansPro-Thin", 9.0, platform::Color{0.8, 0.8, 0.8, 1.0});
    card->m_pLegalText->SetHidden(true);
    card->m_pTermsCondition = AddCardOutlet<platform::Button>(*card);
    card->m_pPrivacyPolicy = AddCardOutlet<platform::Button>(*card);
    for (platform::Button* pLink : {card->m_pTermsCondition, card->m_pPrivacyPolicy}) {
        pLink->GetTitleLabel().SetFont("PFBagueSansPro-Thin", 9.0);
        pLink->GetTitleLabel().SetTextColor(LINK_COLOR);
    }
    card->m_productCollectionView = vmk::make_shared<platform::CollectionView>(platform::Rect{});
    card->AddSubview(card->m_productCollectionView);
    card->m_pCollapseDetailsView = AddCardOutlet<platform::View>(*card);
    card->m_pCollapseDetailsView->SetBackgroundColor(BACKDROP_COLOR);
    card->m_pCollapsedTitle =
        AddCardLabel(*card->m_pCollapseDetailsView, "PFBagueSansPro-Black", 20.0, platform::Color::White());
    card->m_pShortDescription =
        AddCardLabel(*card->m_pCollapseDetailsView, "PFBagueSansPro-Thin", 12.0, platform::Color::White());
    card->m_pShowMoreProducts = AddCardOutlet<platform::View>(*card);
    card->m_pShowMoreProducts->SetBackgroundColor(CONTROL_COLOR);
    card->m_pShowMoreProducts->SetHidden(true);
    card->m_pPlusMark = AddCardLabel(*card->m_pShowMoreProducts, "PFBagueSansPro-Black", 18.0, platform::Color::White());
    card->m_pPlusMark->SetText("+");
    card->m_pMorePackageText =
        AddCardLabel(*card->m_pShowMoreProducts, "PFBagueSansPro-Black", 12.0, platform::Color::White());
    card->m_pMorePackageText->SetText(StringTable::Text("MORE_PACKAGES"));
    card->m_pShowMoreProductBtn = AddCardOutlet<platform::Button>(*card->m_pShowMoreProducts);
    platform::View* pCard = card.get();
    card->m_pShowMoreProductBtn->SetAction([pCard](platform::Button& button) {
        static_cast<PackageCollectionViewCell*>(pCard)->hideRevealProducts(button);
    });
    card->m_pTermsCondition->SetAction(
        [pCard](platform::Button&) { static_cast<PackageCollectionViewCell*>(pCard)->handleTerms(); });
    card->m_pPrivacyPolicy->SetAction(
        [pCard](platform::Button&) { static_cast<PackageCollectionViewCell*>(pCard)->handlePrivacy(); });
    card->awakeFromNib();
    return card;
}

void PackageCollectionViewCell::awakeFromNib()
{
    UILabelQuorl::adjustFontSizeToFillItsContents(*m_pPackageTitle);
    const double legalSize = UIDimensions::productCellLegalTextFontSize();
    m_pLegalText->SetFont(m_pLegalText->GetFontName(), legalSize);
    for (platform::Button* pLink : {m_pTermsCondition, m_pPrivacyPolicy}) {
        pLink->GetTitleLabel().SetFont(pLink->GetTitleLabel().GetFontName(), legalSize);
    }
    m_legalTextHeightOffset.SetConstant(UIDimensions::legalTextOffset());
    m_productsViewTopSpace.SetConstant(UIDimensions::productListTopSpace());
}

void PackageCollectionViewCell::LayoutSubviews()
{
    const platform::Size size = GetFrame().size;
    const double margin = 12.0;
    m_packageBackground->SetFrame(platform::Rect{{}, size});
    const double titleTop = m_packageTitleTopSpace.GetConstant();
    m_pPackageTitle->SetFrame(platform::Rect{{margin, titleTop}, {size.width - 2 * margin, TITLE_HEIGHT}});
    const double descriptionTop = titleTop + m_packageDescriptionTopSpace.GetConstant();
    const platform::Rect description{{margin, descriptionTop}, {size.width - 2 * margin, DESCRIPTION_HEIGHT}};
    m_pPackageDescriptionBackground->SetFrame(description);
    m_pPackageDescription->SetFrame(description);
    const double gridTop = m_productsViewTopSpace.GetConstant();
    const double gridRight = m_productsViewRightSpace.GetConstant();
    const double linksTop = size.height - LINKS_HEIGHT - 4.0;
    m_productCollectionView->SetFrame(
        platform::Rect{{margin, gridTop}, {size.width - margin - gridRight, std::max(0.0, linksTop - gridTop)}});
    m_pLegalText->SetFrame(platform::Rect{{margin, linksTop - LINKS_HEIGHT - m_legalTextHeightOffset.GetConstant()},
                                          {size.width - 2 * margin, LINKS_HEIGHT}});
    m_pTermsCondition->SetFrame(platform::Rect{{margin, linksTop}, {size.width / 2 - margin, LINKS_HEIGHT}});
    m_pPrivacyPolicy->SetFrame(platform::Rect{{size.width / 2, linksTop}, {size.width / 2 - margin, LINKS_HEIGHT}});
    for (platform::Button* pLink : {m_pTermsCondition, m_pPrivacyPolicy}) {
        pLink->GetTitleLabel().SetFrame(platform::Rect{{}, pLink->GetFrame().size});
    }
    const double detailsHeight = size.height * 0.3;
    m_pCollapseDetailsView->SetFrame(platform::Rect{{0.0, size.height - detailsHeight}, {size.width, detailsHeight}});
    m_pCollapsedTitle->SetFrame(platform::Rect{{margin, margin}, {size.width - 2 * margin, TITLE_HEIGHT}});
    platform::Rect shortFrame = m_pShortDescription->GetFrame();
    shortFrame.origin = platform::Point{margin, margin + TITLE_HEIGHT};
    m_pShortDescription->SetFrame(shortFrame);
    // The control keeps the size set for it and sits at its insets.
    platform::Rect control = m_pShowMoreProducts->GetFrame();
    control.origin = platform::Point{m_showMoreProductsLeadingSpace.GetConstant(),
                                     size.height - control.size.height - m_showMoreProductsBottomSpace.GetConstant()};
    m_pShowMoreProducts->SetFrame(control);
    m_pPlusMark->SetFrame(platform::Rect{{4.0, 0.0}, {20.0, control.size.height}});
    m_pMorePackageText->SetFrame(platform::Rect{{24.0, 0.0}, {std::max(0.0, control.size.width - 28.0), control.size.height}});
    m_pShowMoreProductBtn->SetFrame(platform::Rect{{}, control.size});
}

void PackageCollectionViewCell::hideRevealProducts(platform::Button& button)
{
    button.SetEnabled(false);
    if (button.GetTag() == 0) {
        showMoreProducts(button);
    } else {
        showFewerProducts(button);
    }
}

void PackageCollectionViewCell::showMoreProducts(platform::Button& button)
{
    if (m_itemsViewController) {
        m_itemsViewController->hideRevealMoreProducts(true);
    }
    m_packageTitleTopSpace.SetConstant(-300.0);
    m_packageDescriptionTopSpace.SetConstant(-280.0);
    m_productsViewTopSpace.SetConstant(UIDimensions::productListExpandedTopSpace());
    m_pPlusMark->SetText("-");
    m_pMorePackageText->SetText(StringTable::UpperCase(StringTable::Text("FEWER_PACKAGES")));
    vmk::weak_ptr<platform::View> weakButton = button.weak_from_this();
    platform::ViewAnimation::AnimateWithSpring(
        SPRING_DURATION, 0.0, 0.5, 0.5, [this] { LayoutIfNeeded(); },
        [weakButton](bool) {
            if (vmk::shared_ptr<platform::View> view = weakButton.lock()) {
                view->SetTag(1);
                static_cast<platform::Button*>(view.get())->SetEnabled(true);
            }
        });
}

void PackageCollectionViewCell::showFewerProducts(platform::Button& button)
{
    m_productsViewTopSpace.SetConstant(UIDimensions::productListTopSpace());
    m_packageTitleTopSpace.SetConstant(12.0);
    m_pPlusMark->SetText("+");
    m_pMorePackageText->SetText(StringTable::UpperCase(StringTable::Text("MORE_PACKAGES")));
    vmk::weak_ptr<platform::View> weakButton = button.weak_from_this();
    vmk::weak_ptr<platform::View> weakCard = weak_from_this();
    platform::ViewAnimation::AnimateWithSpring(
        SPRING_DURATION, 0.0, 0.5, 0.5,
        [this] {
            LayoutIfNeeded();
            m_packageDescriptionTopSpace.SetConstant(48.0);
        },
        [weakButton, weakCard](bool) {
            if (vmk::shared_ptr<platform::View> card = weakCard.lock()) {
                auto* pCard = static_cast<PackageCollectionViewCell*>(card.get());
                if (pCard->m_itemsViewController) {
                    pCard->m_itemsViewController->hideRevealMoreProducts(false);
                }
            }
            if (vmk::shared_ptr<platform::View> view = weakButton.lock()) {
                view->SetTag(0);
                static_cast<platform::Button*>(view.get())->SetEnabled(true);
            }
        });
}

void PackageCollectionViewCell::handleTerms()
{
    OpenPage(TERMS_PATH);
}

void PackageCollectionViewCell::handlePrivacy()
{
    OpenPage(PRIVACY_PATH);
}

void PackageCollectionViewCell::OpenPage(std::string_view path)
{
    vmk::string url(WEB_SITE);
    url += path;
    platform::OpenURLInSystem(url);
}

} // namespace zun
