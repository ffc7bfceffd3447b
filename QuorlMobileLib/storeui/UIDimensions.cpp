#include "QuorlMobileLib/storeui/UIDimensions.h"

#include "QuorlMobileLib/core/ResourceBundle.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/uikit/app/Screen.h"

#include <array>
#include <cstdio>

namespace zun {

namespace {

enum Metric : size_t {
    PACKAGE_COLLAPSED_WIDTH,
    PACKAGE_EXPANDED_WIDTH,
    PACKAGE_HEIGHT,
    PACKAGE_LEFT_MARGIN,
    PACKAGE_RIGHT_MARGIN,
    PACKAGE_SPACING,
    SELECTED_EXPAND_DURATION,
    OTHER_EXPAND_DURATION,
    PRODUCT_WIDTH,
    PRODUCT_HEIGHT,
    PRODUCT_LIST_TOP_SPACE,
    PRODUCT_LIST_RIGHT_SPACE,
    MORE_PRODUCTS_LEFT_MARGIN,
    MORE_PRODUCTS_RIGHT_MARGIN,
    MORE_PRODUCTS_BOTTOM_MARGIN,
    PRODUCT_LIST_EXPANDED_TOP_SPACE,
    PACKAGE_SCROLL_TOP_MARGIN,
    LOGO_TOP_MARGIN,
    LEGAL_TEXT_SIZE,
    DESCRIPTION_TEXT_SIZE,
    LEGAL_TEXT_OFFSET,
    PACKAGE_DESCRIPTION_TEXT_SIZE,
    MINIMUM_TITLE_FONT_SIZE,
    METRIC_COUNT
};

// The list keys, in the order of the metrics above (the last metric has
// none).
constexpr std::array<const char*, MINIMUM_TITLE_FONT_SIZE> METRIC_KEYS = {
    "PACKAGE_COLLAPSED_WIDTH",
    "PACKAGE_EXPANDED_WIDTH",
    "PACKAGE_HEIGHT",
    "PACKAGE_LEFT_MARGIN",
    "PACKAGE_RIGHT_MARGIN",
    "PACKAGE_SPACING",
    "PACKAGE_SELECTED_VIEW_EXPAND_DURATION",
    "PACKAGE_OTHER_VIEW_EXPAND_DURATION",
    "PRODUCT_ITEM_WIDTH",
    "PRODUCT_ITEM_HEIGHT",
    "PRODUCT_COLLECTION_VIEW_TOP_SPACE",
    "PRODUCT_COLLECTION_VIEW_RIGHT_SPACE",
    "MORE_PRODUCTS_VIEW_LEFT_MARGIN",
    "MORE_PRODUCTS_VIEW_RIGHT_MARGIN",
    "MORE_PRODUCTS_VIEW_BOTTOM_MARGIN",
    "PRODUCT_COLLECTION_VIEW_EXPANDED_TOP_SPACE",
    "PACKAGE_SCROLL_TOP_MARGIN",
    "LOGO_TOP_MARGIN",
    "LEGAL_TEXT_SIZE",
    "DESCRIPTION_TEXT_SIZE",
    "LEGAL_TEXT_OFFSET",
    "PACKAGE_DESCRIPTION_TEXT_SIZE",
};

std::array<float, METRIC_COUNT> g_metrics{};

float Get(Metric metric)
{
    UIDimensions::singleInstance();
    return g_metrics[metric];
}

vmk::string ListName(int32_t width)
{
    char name[24];
    snprintf(name, sizeof(name), "sw-%d", static_cast<int>(width));
    return name;
}

} // namespace

UIDimensions& UIDimensions::singleInstance()
{
    static UIDimensions s_instance;
    return s_instance;
}

UIDimensions::UIDimensions()
{
    fetchDimensions(static_cast<int32_t>(platform::Screen::Main().GetBounds().size.width));
}

void UIDimensions::fetchDimensions(int32_t width)
{
    const std::optional<vmk::string> path = getPlistPathForWidth(width);
    const std::optional<PropertyList::NumberDictionary> dictionary =
        path ? getDictionaryFromPlist(*path) : std::nullopt;
    if (dictionary) {
        fetchDimensionsFromDict(*dictionary);
    } else {
        fetchDefaultDimensions();
    }
    g_metrics[MINIMUM_TITLE_FONT_SIZE] = width > 1023 ? 32.0f : 22.0f;
}

void UIDimensions::fetchDefaultDimensions()
{
    const int32_t width = platform::Screen::Main().GetIdiom() == platform::UserInterfaceIdiom::PAD
                              ? PAD_DEFAULT_WIDTH
                              : PHONE_DEFAULT_WIDTH;
    const std::optional<vmk::string> path = getPlistPathForWidth(width);
    const std::optional<PropertyList::NumberDictionary> dictionary =
        path ? getDictionaryFromPlist(*path) : std::nullopt;
    fetchDimensionsFromDict(dictionary ? *dictionary : PropertyList::NumberDictionary());
}

std::optional<vmk::string> UIDimensions::getPlistPathForWidth(int32_t width) const
{
    const std::optional<vmk::string> bundle = ResourceBundle::bundle();
    if (!bundle) {
        return std::nullopt;
    }
    return platform::PathForResource(ListName(width), "plist", *bundle);
}

std::optional<PropertyList::NumberDictionary> UIDimensions::getDictionaryFromPlist(const vmk::string& path) const
{
    return PropertyList::ReadNumberDictionary(path);
}

void UIDimensions::fetchDimensionsFromDict(const PropertyList::NumberDictionary& dictionary)
{
    for (size_t i = 0; i < METRIC_KEYS.size(); ++i) {
        const auto found = dictionary.find(std::string_view(METRIC_KEYS[i]));
        g_metrics[i] = found == dictionary.end() ? 0.0f : found->second;
    }
}

float UIDimensions::packageCollapsedWidth() { return Get(PACKAGE_COLLAPSED_WIDTH); }
float UIDimensions::packageExpandedWidth() { return Get(PACKAGE_EXPANDED_WIDTH); }
float UIDimensions::packageHeight() { return Get(PACKAGE_HEIGHT); }
float UIDimensions::packageLeftMargin() { return Get(PACKAGE_LEFT_MARGIN); }
float UIDimensions::packageRightMargin() { return Get(PACKAGE_RIGHT_MARGIN); }
float UIDimensions::packageSpacing() { return Get(PACKAGE_SPACING); }
float UIDimensions::selectedItemExpandDuration() { return Get(SELECTED_EXPAND_DURATION); }
float UIDimensions::remainingItemsExpandDuration() { return Get(OTHER_EXPAND_DURATION); }
float UIDimensions::productWidth() { return Get(PRODUCT_WIDTH); }
float UIDimensions::productHeight() { return Get(PRODUCT_HEIGHT); }
float UIDimensions::productListTopSpace() { return Get(PRODUCT_LIST_TOP_SPACE); }
float UIDimensions::productListRightSpace() { return Get(PRODUCT_LIST_RIGHT_SPACE); }
float UIDimensions::moreProductsLeftMargin() { return Get(MORE_PRODUCTS_LEFT_MARGIN); }
float UIDimensions::moreProductsRightMargin() { return Get(MORE_PRODUCTS_RIGHT_MARGIN); }
float UIDimensions::moreProductsBottomMargin() { return Get(MORE_PRODUCTS_BOTTOM_MARGIN); }
float UIDimensions::productListExpandedTopSpace() { return Get(PRODUCT_LIST_EXPANDED_TOP_SPACE); }
float UIDimensions::packageScrollTopMargin() { return Get(PACKAGE_SCROLL_TOP_MARGIN); }
float UIDimensions::logoTopMargin() { return Get(LOGO_TOP_MARGIN); }
float UIDimensions::productCellLegalTextFontSize() { return Get(LEGAL_TEXT_SIZE); }
float UIDimensions::productCellDescriptionFontSize() { return Get(DESCRIPTION_TEXT_SIZE); }
float UIDimensions::legalTextOffset() { return Get(LEGAL_TEXT_OFFSET); }
float UIDimensions::packageDescriptionFontSize() { return Get(PACKAGE_DESCRIPTION_TEXT_SIZE); }
float UIDimensions::productCellMinimumFontSize() { return Get(MINIMUM_TITLE_FONT_SIZE); }

} // namespace zun
