#include "QuorlMobileLib/core/MobileErrors.h"

namespace zun {

platform::PlatformError MakeMobileError(int64_t code)
{
    return platform::PlatformError(MOBILE_ERROR_DOMAIN, code);
}

platform::PlatformError MakeMobileError(int64_t code, const platform::PlatformError& underlying)
{
    return platform::PlatformError(MOBILE_ERROR_DOMAIN, code, underlying.GetUserInfo());
}

} // namespace zun
