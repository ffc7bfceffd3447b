#include "libs/hal/system/LocalTimeText.h"

#include "libs/constants/Language.h"

#include <ctime>

namespace zun {

namespace {

constexpr int32_t BRAZILIAN_PORTUGUESE = 3;
constexpr size_t FORMAT_BUFFER_SIZE = 256;

} // namespace

vmk::string FormatLocalTime(int64_t time, const char* format)
{
    if (format == nullptr) {
        return vmk::string();
    }
    const time_t seconds = static_cast<time_t>(time);
    tm broken{};
    if (localtime_r(&seconds, &broken) == nullptr) {
        return vmk::string();
    }
    char buffer[FORMAT_BUFFER_SIZE];
    // 0 is a text that did not fit (or an empty one): the buffer's contents
    // are then undefined.
    const size_t length = strftime(buffer, sizeof(buffer), format, &broken);
    return vmk::string(buffer, length);
}

vmk::string FormatDate(int64_t time, const Language* language)
{
    const bool brazilian = language != nullptr && language->id == BRAZILIAN_PORTUGUESE;
    return FormatLocalTime(time, brazilian ? "%d/%m/%y" : "%d-%b-%Y");
}

} // namespace zun
