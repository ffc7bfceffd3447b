#pragma once
// The warning channel of the material textures: texture files refused and
// material records that could not give what was asked of them.

#include "libs/vmk/WarningChannel.h"

namespace zun::graphics {

extern WarningChannel g_textureWarnings;

} // namespace zun::graphics
