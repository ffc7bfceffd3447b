#pragma once
// The user's preferred language, as the two-letter code the loading screen
// picks its notices by.

#include "libs/vmk/Containers.h"

namespace zun {

// Replaces `language` with the first two characters of the platform's most
// preferred language ("de" for de-DE, "zh" for zh-Hans-CN); "en" when the
// platform names none of at least two characters. Always true.
bool GetPreferredLanguage(vmk::string& language);

} // namespace zun
