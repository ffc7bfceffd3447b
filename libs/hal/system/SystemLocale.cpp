#include "libs/hal/system/SystemLocale.h"

#include "platform/foundation/locale/PreferredLanguages.h"

namespace zun {

bool GetPreferredLanguage(vmk::string& language)
{
    const vmk::vector<vmk::string> preferred = platform::PreferredLanguages();
    if (preferred.empty() || preferred.front().size() < 2) {
        language = "en";
        return true;
    }
    language.assign(preferred.front(), 0, 2);
    return true;
}

} // namespace zun
