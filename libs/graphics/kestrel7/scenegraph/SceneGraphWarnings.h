#pragma once
// The warning channel of the scene graph: hierarchy changes it refused.

#include "libs/vmk/WarningChannel.h"

namespace zun::graphics {

extern WarningChannel g_sceneGraphWarnings;

} // namespace zun::graphics
