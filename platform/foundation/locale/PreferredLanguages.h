#pragma once
// Stand-in for the locale's list of preferred languages. The list comes from
// the process locale: the entries of LANGUAGE, then the first of LC_ALL,
// LC_MESSAGES and LANG that is set. As with gettext, LANGUAGE counts only
// when that locale is not "C" or "POSIX". Identifiers are in the platform's
// form ("de-DE", "es-419", "zh-Hans-CN"), most preferred first.

#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun::platform {

// Never empty: "en" when the environment names no language.
vmk::vector<vmk::string> PreferredLanguages();

// "de_DE.UTF-8@euro" gives "de-DE"; "C", "POSIX", "C.UTF-8" and anything that
// is not letters, digits, '_' and '-' give an empty identifier.
vmk::string LanguageIdentifierFromLocale(std::string_view localeName);

} // namespace zun::platform
