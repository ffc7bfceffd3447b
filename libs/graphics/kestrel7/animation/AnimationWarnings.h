#pragma once
// Warnings about animation files (bases, frames, framesets, keyframe sets)
// that were refused: one per refused file or set, to standard error unless
// a sink is installed (tests install one to see them).

#include "libs/vmk/WarningChannel.h"

namespace zun::graphics {

extern WarningChannel g_animationWarnings;

} // namespace zun::graphics
