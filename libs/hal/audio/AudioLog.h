#pragma once
// Warnings of the audio layer about data it had to refuse (decoder output
// that does not fit the mixer, blocks the master bus had no room for). They
// go to standard error unless a sink is installed; tests install one.

#include "libs/vmk/WarningChannel.h"

namespace zun {

extern constinit WarningChannel g_audioWarnings;

} // namespace zun
