#pragma once
// Warnings about sprites, fonts and text markup that had to be refused.

#include "libs/vmk/WarningChannel.h"

namespace zun::tidemark {

extern WarningChannel g_graphicsWarnings;

} // namespace zun::tidemark
