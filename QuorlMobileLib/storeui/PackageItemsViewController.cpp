#include "QuorlMobileLib/storeui/PackageItemsViewController.h"

#include "QuorlMobileLib/store/PriceFormatter.h"
#include "QuorlMobileLib/store/QuorlProduct.h"
#include "QuorlMobileLib/storeui/ProductCollectionViewCell.h"
#include "QuorlMobileLib/storeui/StringTable.h"
#include "QuorlMobileLib/storeui/UIDimensions.h"
#include "QuorlMobileLib/storeui/UILabelQuorl.h"
#include "platform/coretext/fontmanager/FontManager.h"
#include "platform/uikit/device/SystemVersion.h"

#include <cstdio>

namespace zun {

namespace {

// The decimal number at the start of `text` ("6", "12.5 MONTHS"); none when
// it starts with none, as a decimal number made from such text is no number.
std::optional<platform::DecimalNumber> LeadingDecimal(std::string_view text)
{
    size_t end = 0;
    if (end < text.size() && text[end] == '-') {
        ++end;
    }
    const size_t digitsStart = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    if (end < text.size() && text[end] == '.' && end + 1 < text.size() && text[end + 1] >= '0' &&
        text[end + 1] <= '9') {
        ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
    }
    if (end == digitsStart) {
        return std::nullopt;
    }
    return platform::DecimalNumber::Parse(text.substr(0, end));
}

vmk::string TrialUnitWord(uint64_t unit, uint64_t count)
{
    const bool plural = count > 1;
    switch (unit) {
    case platform::SubscriptionPeriod::DAY:
        return StringTable::Text(plural ? "SHOP_DAYS_TRIAL" : "SHOP_DAY_TRIAL");
    case platform::SubscriptionPeriod::WEEK:
        return StringTable::Text(plural ? "SHOP_WEEKS_TRIAL" : "SHOP_WEEK_TRIAL");
    case platform::SubscriptionPeriod::MONTH:
        return StringTable::Text(plural ? "SHOP_MONTHS_TRIAL" : "SHOP_MONTH_TRIAL");
    default:
        // The platform has no year key of its own; the bundle has.
        return StringTable::Text(plural ? "SHOP_YEARS_TRIAL" : "SHOP_YEAR_TRIAL");
    }
}

vmk::string JoinWithBlank(std::string_view a, std::string_view b)
{
    vmk::string text(a);
    text += ' ';
    text += b;
    return text;
}

} // namespace

PackageItemsViewController::PackageItemsViewController(vmk::weak_ptr<PackageItemsViewDelegate> delegate)
    : m_delegate(std::move(delegate))
{
}

void PackageItemsViewController::viewDidLoad()
{
    m_showMoreProducts = false;
    m_products = m_quorlCategory ? m_quorlCategory->products() : vmk::vector<vmk::shared_ptr<QuorlProduct>>();
    m_productRatios.clear();
    m_calculatedRatios = false;
    if (!m_quorlCategory || !canShowSavings(m_quorlCategory->categoryID())) {
        return;
    }
    for (const vmk::shared_ptr<QuorlProduct>& product : m_products) {
        // The whole title must be one number.
        const std::optional<platform::DecimalNumber> quantity =
            product->title() ? platform::DecimalNumber::Parse(*product->title()) : std::nullopt;
        if (!quantity || !product->skProduct()) {
            continue;
        }
        if (std::optional<platform::DecimalNumber> ratio = product->skProduct()->m_price.Divide(*quantity)) {
            m_productRatios.push_back(*ratio);
        }
    }
    m_calculatedRatios = !m_products.empty() && m_products.size() == m_productRatios.size();
    if (m_calculatedRatios) {
        m_maximumPricePerUnit = m_productRatios.front();
        for (const platform::DecimalNumber& ratio : m_productRatios) {
            if (ratio > m_maximumPricePerUnit) {
                m_maximumPricePerUnit = ratio;
            }
        }
    }
}

void PackageItemsViewController::hideRevealMoreProducts(bool showMoreProducts)
{
    m_showMoreProducts = showMoreProducts;
    if (m_collectionView) {
        m_collectionView->ReloadData();
        m_collectionView->InvalidateLayout();
        m_collectionView->LayoutIfNeeded();
    }
}

double PackageItemsViewController::findFontSizeforLabel(const platform::Label& label) const
{
    double size = UIDimensions::productCellMinimumFontSize();
    const double room = label.GetFrame().size.width - 18.0;
    for (const vmk::shared_ptr<QuorlProduct>& product : m_products) {
        const vmk::string title = product->title().value_or(vmk::string());
        for (double tried = size; tried > 0.0; tried -= 1.0) {
            if (platform::FontManager::MeasureTextWidth(TITLE_FONT, tried, title) < room) {
                size = std::min(size, tried);
                break;
            }
        }
    }
    return size;
}

void PackageItemsViewController::dismissView()
{
    if (GetPresentedController() != nullptr) {
        PresentViewController(static_cast<platform::ViewController*>(nullptr), true);
    }
}

int64_t PackageItemsViewController::numberOfSectionsInCollectionView(platform::CollectionView& /*collectionView*/)
{
    return 1;
}

int64_t PackageItemsViewController::numberOfItemsInSection(platform::CollectionView& /*collectionView*/,
                                                           int64_t /*section*/)
{
    return static_cast<int64_t>(m_products.size());
}

platform::Size PackageItemsViewController::sizeForItemAtIndexPath(platform::CollectionView& /*collectionView*/,
                                                                  platform::IndexPath /*indexPath*/)
{
    return platform::Size{UIDimensions::productWidth(), UIDimensions::productHeight()};
}

bool PackageItemsViewController::shouldSelectItemAtIndexPath(platform::CollectionView& /*collectionView*/,
                                                             platform::IndexPath /*indexPath*/)
{
    return true;
}

vmk::shared_ptr<platform::CollectionViewCell>
PackageItemsViewController::cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                   platform::IndexPath indexPath)
{
    vmk::shared_ptr<platform::CollectionViewCell> dequeued =
        collectionView.DequeueReusableCell(REUSE_IDENTIFIER, indexPath);
    auto* pCell = dynamic_cast<ProductCollectionViewCell*>(dequeued.get());
    if (pCell != nullptr && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_products.size()) {
        configureCell(*pCell, *m_products[static_cast<size_t>(indexPath.row)]);
    }
    return dequeued;
}

void PackageItemsViewController::configureCell(ProductCollectionViewCell& cell, const QuorlProduct& product) const
{
    const vmk::string title = StringTable::UpperCase(product.title().value_or(vmk::string()));
    platform::AttributedText text;
    platform::TextRun titleRun;
    titleRun.m_text = title;
    titleRun.m_fontName = TITLE_FONT;
    titleRun.m_pointSize = TITLE_FONT_SIZE;
    titleRun.m_alignment = platform::TextAlignment::CENTER;
    platform::TextRun subtitleRun;
    subtitleRun.m_text = " " + StringTable::UpperCase(product.subtitle().value_or(vmk::string()));
    subtitleRun.m_fontName = SUBTITLE_FONT;
    subtitleRun.m_pointSize = SUBTITLE_FONT_SIZE;
    text.m_runs = {titleRun, subtitleRun};
    cell.productTitle().SetAttributedText(std::move(text));

    cell.purchaseButtonLabel().SetText(StringTable::Text(product.hasSubscriptionPeroid() ? "START_NOW" : "BUY_NOW"));
    const platform::StoreProductRef& skProduct = product.skProduct();
    if (skProduct) {
        UILabelQuorl::setPrice(cell.productPrice(), skProduct->m_price, skProduct->m_priceLocale);
    } else {
        cell.productPrice().SetText("");
    }
    cell.recommendedIcon().SetHidden(!product.recommended());
    cell.orginalProductPrice().SetHidden(true);
    cell.percentBenefit().SetHidden(true);
    // A reused cell starts from the plain state.
    cell.trialPeriodLabel().SetHidden(true);
    cell.purchaseButtonBackground().SetBackgroundColor(ProductCollectionViewCell::PURCHASE_BUTTON_COLOR);

    const std::optional<platform::DecimalNumber> quantity = LeadingDecimal(title);
    if (skProduct && quantity && *quantity > platform::DecimalNumber(1, 0) && product.hasSubscriptionPeroid()) {
        if (std::optional<platform::DecimalNumber> perMonth = skProduct->m_price.Divide(*quantity)) {
            const vmk::string amount = PriceFormatter::Format(perMonth->RoundUp(2), skProduct->m_priceLocale);
            cell.orginalProductPrice().SetText(JoinWithBlank(amount, StringTable::Text("PER_MONTH")));
            cell.orginalProductPrice().SetHidden(false);
        }
    }
    if (skProduct && quantity && m_calculatedRatios) {
        const platform::DecimalNumber full = quantity->Multiply(m_maximumPricePerUnit);
        if (full > skProduct->m_price) {
            if (std::optional<platform::DecimalNumber> saving = full.Subtract(skProduct->m_price).Divide(full)) {
                cell.percentBenefit().SetText(
                    JoinWithBlank(StringTable::Text("SAVE"), PriceFormatter::FormatPercent(*saving, {})));
                cell.percentBenefit().SetHidden(false);
            }
        }
    }
    if (!platform::IsSystemVersionAtLeast(11, 2)) {
        cell.trialPeriodLabel().SetHidden(true);
        cell.orginalProductPrice().SetHidden(true);
    } else if (skProduct && product.discountEligibility() && skProduct->m_introductoryPrice) {
        const platform::ProductDiscount& offer = *skProduct->m_introductoryPrice;
        if (offer.m_paymentMode == platform::ProductDiscount::PAY_AS_YOU_GO ||
            offer.m_paymentMode == platform::ProductDiscount::PAY_UP_FRONT) {
            UILabelQuorl::setPriceAppended(cell.orginalProductPrice(), StringTable::Text("NORMALLY"), offer.m_price,
                                           offer.m_priceLocale);
            cell.orginalProductPrice().SetHidden(false);
        } else if (offer.m_paymentMode == platform::ProductDiscount::FREE_TRIAL) {
            const vmk::string unit = TrialUnitWord(offer.m_subscriptionPeriod.m_unit, offer.m_numberOfPeriods);
            char count[24];
            snprintf(count, sizeof(count), "%llu", static_cast<unsigned long long>(offer.m_numberOfPeriods));
            cell.trialPeriodLabel().SetText(" + " + vmk::string(count) + " " + unit + " ");
            cell.trialPeriodLabel().SetHidden(false);
            cell.purchaseButtonLabel().SetText(StringTable::Text("SUBS_TRIAL_BUTTON_TEXT"));
        }
    }
    if (!product.available()) {
        cell.purchaseButtonLabel().SetText(StringTable::Text("UNAVAILABLE"));
        cell.purchaseButtonBackground().SetBackgroundColor(platform::Color::DarkGray());
    }
}

void PackageItemsViewController::didSelectItemAtIndexPath(platform::CollectionView& /*collectionView*/,
                                                          platform::IndexPath indexPath)
{
    vmk::shared_ptr<PackageItemsViewDelegate> delegate = m_delegate.lock();
    if (!delegate || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_products.size()) {
        return;
    }
    const vmk::shared_ptr<QuorlProduct> product = m_products[static_cast<size_t>(indexPath.row)];
    if (product->available()) {
        delegate->onItemPurchased(*product);
    } else {
        // Keys: the screen's alert looks them up.
        delegate->onDisplayMessage("PRODUCT_UNAVAILABLE", "SUBS_UNAVAILABLE_MESSAGE");
    }
}

void PackageItemsViewController::toggleProgressView(bool show)
{
    if (vmk::shared_ptr<PackageItemsViewDelegate> delegate = m_delegate.lock()) {
        delegate->toggleProgressView(show);
    }
}

void PackageItemsViewController::toggleProgressView(bool show, bool blockUserInteraction)
{
    if (vmk::shared_ptr<PackageItemsViewDelegate> delegate = m_delegate.lock()) {
        delegate->toggleProgressView(show, blockUserInteraction);
    }
}

} // namespace zun
