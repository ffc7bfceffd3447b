#include "libs/constants/Language.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {
constexpr Language LANGUAGE_TABLE[Language::ENUM_SIZE] = {
    {0, "en", 0, "GB"}, {1, "de", 0, "DE"}, {2, "fr", 0, "FR"},     {3, "pt", 0, "BR"},
    {4, "nl", 3, "NL"}, {5, "es", 3, "ES"}, {6, "es-mx", 3, "MX"},
};
} // namespace

const Language* const Language::ENGLISH = &LANGUAGE_TABLE[0];
const Language* const Language::PORTUGUESE = &LANGUAGE_TABLE[3];

const Language* Language::FromId(int32_t id)
{
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(ENUM_SIZE)) {
        // Reported, not fatal: the caller carries on in English.
        ReportFailure(__FILE__, __LINE__, "Language: Invalid Language ID requested, falling back to English");
        return &LANGUAGE_TABLE[0];
    }
    return &LANGUAGE_TABLE[id];
}

const Language* Language::FromCode(std::string_view code)
{
    for (const Language& language : LANGUAGE_TABLE) {
        if (code == language.code && language.availabilityId == ModeWhere::LIVE->id) {
            return &language;
        }
    }
    return &LANGUAGE_TABLE[0];
}

} // namespace zun
