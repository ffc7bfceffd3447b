#pragma once
// Messages of the render layer that are not failures of our own code: the
// listings and driver logs of shaders that did not compile or link, vertex
// data that does not fit its declaration, buffer ranges outside a buffer.
// Tests install a sink to see them.

#include <string_view>

#include "libs/vmk/WarningChannel.h"

namespace zun {

extern WarningChannel g_renderWarnings;

// A text longer than one warning (a shader listing) as several, cut at line
// ends, each headed by `title`.
void WarnRenderText(const char* title, std::string_view text);

} // namespace zun
