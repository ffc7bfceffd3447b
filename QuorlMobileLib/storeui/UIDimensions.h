#pragma once
// The store screens' layout metrics: every size, spacing, font size and
// animation duration, from the resource bundle's list for the screen's
// width ("sw-<width>.plist"), or the phone or pad default list when there
// is none. Loaded once per process at the first use of any metric and
// never reloaded. A key the list lacks reads as 0. The metrics are written
// only while the shared instance is made and read without locks after.

#include "QuorlMobileLib/storeui/PropertyList.h"

#include <optional>

namespace zun {

class UIDimensions {
public:
    static constexpr int32_t PHONE_DEFAULT_WIDTH = 667;
    static constexpr int32_t PAD_DEFAULT_WIDTH = 1024;

    // Made exactly once, also under concurrent first calls.
    static UIDimensions& singleInstance();

    void fetchDimensions(int32_t width);
    void fetchDefaultDimensions();
    std::optional<vmk::string> getPlistPathForWidth(int32_t width) const;
    std::optional<PropertyList::NumberDictionary> getDictionaryFromPlist(const vmk::string& path) const;
    void fetchDimensionsFromDict(const PropertyList::NumberDictionary& dictionary);

    static float packageCollapsedWidth();
    static float packageExpandedWidth();
    static float packageHeight();
    static float packageLeftMargin();
    static float packageRightMargin();
    static float packageSpacing();
    static float selectedItemExpandDuration();
    static float remainingItemsExpandDuration();
    static float productWidth();
    static float productHeight();
    static float productListTopSpace();
    static float productListRightSpace();
    static float moreProductsLeftMargin();
    static float moreProductsRightMargin();
    static float moreProductsBottomMargin();
    static float productListExpandedTopSpace();
    static float packageScrollTopMargin();
    static float logoTopMargin();
    static float productCellLegalTextFontSize();
    static float productCellDescriptionFontSize();
    static float legalTextOffset();
    static float packageDescriptionFontSize();
    // 22, or 32 on screens 1024 points wide or wider.
    static float productCellMinimumFontSize();

private:
    // With the main screen's width, in whole points.
    UIDimensions();
};

} // namespace zun
