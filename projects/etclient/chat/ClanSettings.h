#pragma once
// The client's clan slots hold the clan settings of the clan records
// library; the client core keeps, replaces and drops them.

#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"

namespace zun {

using tidemark::ClanSettings;

} // namespace zun
