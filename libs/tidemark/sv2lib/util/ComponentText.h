#pragma once
// The small text builders of interface drawing and the minimenu: colour
// tags for the bitmap fonts' markup, the coloured item count shown after an
// item name, and the value placeholders of older-layout component texts.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

// "<col=" + the colour in lower-case hexadecimal without leading zeros + ">".
vmk::string MakeColourTag(int32_t rgb);

// " " + a coloured count: yellow below 100,000, white with thousands up to
// 9,999,999, green with millions above; the abbreviated forms add the full
// grouped count in brackets.
vmk::string FormatStackCount(int32_t count);

// "*" for 999999999 and above, else the value in decimal.
vmk::string FormatComponentValue(int32_t value);

// The text with each "%1" to "%5" replaced by FormatComponentValue of the
// component's value script 0 to 4 (`valueOf(context, index)`); any other
// "%" stays as it is.
using ComponentValueFunction = int32_t (*)(void* pContext, int32_t index);
vmk::string InterpolateComponentText(std::string_view text, ComponentValueFunction valueOf, void* pContext);

} // namespace zun::tidemark
