#pragma once
// The client's clan slots hold the clan chat channels of the clan records
// library; the client core keeps, replaces and drops them.

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"

namespace zun {

using tidemark::ClanChannel;

} // namespace zun
