#include "libs/hal/system/OpenURL.h"

#include "platform/uikit/openurl/SystemURLOpener.h"

namespace zun {

namespace {

constexpr std::string_view ALLOWED_SCHEMES[] = {"http://", "https://", "itms://", "itms-beta://"};

} // namespace

bool OpenURL(std::string_view url)
{
    for (const std::string_view scheme : ALLOWED_SCHEMES) {
        if (url.substr(0, scheme.size()) == scheme) {
            platform::OpenURLInSystem(url);
            return true;
        }
    }
    return false;
}

} // namespace zun
