#include "QuorlMobileLib/storeui/UILabelQuorl.h"

#include "QuorlMobileLib/store/PriceFormatter.h"
#include "platform/uikit/app/Label.h"
#include "platform/uikit/app/Screen.h"

namespace zun {

vmk::string UILabelQuorl::formatPrice(const platform::DecimalNumber& price, const platform::PriceLocale& locale)
{
    return PriceFormatter::Format(price, locale);
}

void UILabelQuorl::setPrice(platform::Label& label, const platform::DecimalNumber& price,
                            const platform::PriceLocale& locale)
{
    label.SetText(formatPrice(price, locale));
}

void UILabelQuorl::setPriceAppended(platform::Label& label, std::string_view text,
                                    const platform::DecimalNumber& price, const platform::PriceLocale& locale)
{
    vmk::string shown(text);
    shown += ' ';
    shown += formatPrice(price, locale);
    label.SetText(shown);
}

void UILabelQuorl::adjustFontSizeToFillItsContents(platform::Label& label)
{
    const double height = platform::Screen::Main().GetBounds().size.height;
    if (height > SCALING_MIN_HEIGHT) {
        const float ratio = static_cast<float>(label.GetFontSize()) / DESIGN_HEIGHT;
        label.SetFont(label.GetFontName(), height * static_cast<double>(ratio));
    } else {
        label.SetFont(label.GetFontName(), label.GetFontSize());
    }
}

} // namespace zun
