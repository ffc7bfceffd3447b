#include "libs/tidemark/sv2lib/util/ComponentText.h"

#include "libs/tidemark/sv2lib/text/ClientText.h"

#include <cstdio>

namespace zun::tidemark {

namespace {

constexpr int32_t STACK_MILLIONS_COLOUR = 0x00FF80;
constexpr int32_t STACK_THOUSANDS_COLOUR = 0xFFFFFF;
constexpr int32_t STACK_UNITS_COLOUR = 0xFFFF00;
constexpr std::string_view CLOSE_COLOUR = "</col>";
constexpr int32_t VALUE_SHOWN_AS_STAR = 999999999;

} // namespace

vmk::string MakeColourTag(int32_t rgb)
{
    char tag[24];
    snprintf(tag, sizeof(tag), "<col=%x>", static_cast<unsigned>(rgb));
    return tag;
}

vmk::string FormatStackCount(int32_t count)
{
    char digits[16];
    snprintf(digits, sizeof(digits), "%i", static_cast<int>(count));
    vmk::string grouped = digits;
    for (int64_t p = int64_t(grouped.size()) - 3; p > 0; p -= 3) {
        grouped.insert(size_t(p), ",");
    }
    const size_t length = grouped.size();
    vmk::string result = " ";
    if (length > 9) {
        result += MakeColourTag(STACK_MILLIONS_COLOUR);
        result.append(grouped, 0, length - 8);
        result += StackSuffixMillions;
    } else if (length > 6) {
        result += MakeColourTag(STACK_THOUSANDS_COLOUR);
        result.append(grouped, 0, length - 4);
        result += StackSuffixThousands;
    } else {
        result += MakeColourTag(STACK_UNITS_COLOUR);
        result += grouped;
        result += CLOSE_COLOUR;
        return result;
    }
    result += "  (";
    result += grouped;
    result += ")";
    result += CLOSE_COLOUR;
    return result;
}

vmk::string FormatComponentValue(int32_t value)
{
    if (value >= VALUE_SHOWN_AS_STAR) {
        return "*";
    }
    char digits[16];
    snprintf(digits, sizeof(digits), "%d", static_cast<int>(value));
    return digits;
}

vmk::string InterpolateComponentText(std::string_view text, ComponentValueFunction valueOf, void* pContext)
{
    vmk::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '5') {
            result += FormatComponentValue(valueOf(pContext, text[i + 1] - '1'));
            ++i;
            continue;
        }
        result += c;
    }
    return result;
}

} // namespace zun::tidemark
