#pragma once
// Warnings of the texture atlases about content they had to refuse.

#include "libs/vmk/WarningChannel.h"

namespace zun::graphics {

extern WarningChannel g_atlasWarnings;

} // namespace zun::graphics
