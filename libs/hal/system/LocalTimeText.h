#pragma once
// A moment as text in the device's time zone. Month and day names come from
// the process's locale, not from the game's language.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class Language;

// `time` in seconds since 1 January 1970 UTC, `format` a strftime format.
// Empty when the time cannot be broken down (too large for the calendar)
// or the text would not fit in 255 bytes.
vmk::string FormatLocalTime(int64_t time, const char* format);

// "%d/%m/%y" for Brazilian Portuguese (language 3), "%d-%b-%Y" for every
// other language.
vmk::string FormatDate(int64_t time, const Language* language);

} // namespace zun
