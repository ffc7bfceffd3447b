#pragma once
// What the store screen's presenter asks of the screen.

#include "QuorlMobileLib/store/QuorlCategory.h"
#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"

#include <string_view>

namespace zun {

class StoreViewPresenterDelegate {
public:
    virtual ~StoreViewPresenterDelegate() = default;
    virtual void onDisplayMessage(std::string_view title, std::string_view message) = 0;
    // `block`: the overlay takes touches (false: the screen stays usable).
    virtual void toggleProgressView(bool show, bool blockUserInteraction) = 0;
    virtual void onReportError(const platform::PlatformError& error) = 0;
    virtual void onIncompleteTransactionsAvailable() = 0;
    virtual void onPackagesLoaded(const vmk::vector<vmk::shared_ptr<QuorlCategory>>& packages) = 0;
    // The screen closes itself, animated.
    virtual void dismiss() = 0;
};

} // namespace zun
