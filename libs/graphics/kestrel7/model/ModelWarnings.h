#pragma once
// Warnings about model packets that were refused: one per refused packet,
// to standard error unless a sink is installed (tests install one).

#include "libs/vmk/WarningChannel.h"

namespace zun::graphics {

extern WarningChannel g_modelWarnings;

} // namespace zun::graphics
