#include "platform/foundation/locale/PreferredLanguages.h"

#include <algorithm>
#include <cstdlib>

namespace zun::platform {

namespace {

bool IsIdentifierCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::string_view Environment(const char* name)
{
    const char* pValue = getenv(name);
    return pValue != nullptr ? std::string_view(pValue) : std::string_view();
}

void AddUnique(vmk::vector<vmk::string>& languages, vmk::string identifier)
{
    if (identifier.size() >= 2 && std::find(languages.begin(), languages.end(), identifier) == languages.end()) {
        languages.push_back(std::move(identifier));
    }
}

} // namespace

vmk::string LanguageIdentifierFromLocale(std::string_view localeName)
{
    localeName = localeName.substr(0, localeName.find_first_of(".@"));
    if (localeName.empty() || localeName == "C" || localeName == "POSIX") {
        return vmk::string();
    }
    vmk::string identifier;
    for (char c : localeName) {
        if (!IsIdentifierCharacter(c)) {
            return vmk::string();
        }
        identifier.push_back(c == '_' ? '-' : c);
    }
    return identifier;
}

vmk::vector<vmk::string> PreferredLanguages()
{
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Environment(name);
        if (!locale.empty()) {
            break;
        }
    }
    vmk::vector<vmk::string> languages;
    const vmk::string localeLanguage = LanguageIdentifierFromLocale(locale);
    if (!localeLanguage.empty()) {
        std::string_view list = Environment("LANGUAGE");
        while (!list.empty()) {
            const size_t colon = list.find(':');
            AddUnique(languages, LanguageIdentifierFromLocale(list.substr(0, colon)));
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
        AddUnique(languages, localeLanguage);
    }
    if (languages.empty()) {
        languages.emplace_back("en");
    }
    return languages;
}

} // namespace zun::platform
