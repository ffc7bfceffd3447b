#pragma once
// The warning channel of the engine scene: server values and records it had
// to ignore.

#include "libs/vmk/WarningChannel.h"

namespace zun::game {

extern WarningChannel g_sceneWarnings;

} // namespace zun::game
