#pragma once
// Warnings about image files that had to be refused.

#include "libs/vmk/WarningChannel.h"

namespace zun {

extern WarningChannel g_imageWarnings;

} // namespace zun
