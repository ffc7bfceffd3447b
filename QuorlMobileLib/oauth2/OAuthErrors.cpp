#include "QuorlMobileLib/oauth2/OAuthErrors.h"

namespace zun {

platform::PlatformError MakeOAuthError(int64_t code, std::string_view description)
{
    platform::PlatformError error(OAUTH_GENERAL_ERROR_DOMAIN, code);
    error.SetUserInfo(platform::PlatformError::LOCALIZED_DESCRIPTION_KEY, description);
    return error;
}

} // namespace zun
