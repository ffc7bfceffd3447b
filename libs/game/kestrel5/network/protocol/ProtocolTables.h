#pragma once
// The static definitions of the engine's protocol module that no lookup
// holds, for the tables' own tests: the four labels.

#include "libs/game/kestrel5/network/protocol/ProtLabel.h"

#include <span>

namespace zun::game {

std::span<const ProtLabel> GetProtLabels();

} // namespace zun::game
