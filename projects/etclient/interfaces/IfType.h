#pragma once
// The interface component record lives with the interface components in
// the ported library; the client names it in its own namespace.

#include "libs/tidemark/sv2lib/util/IfType.h"

namespace zun {

using tidemark::IfType;

} // namespace zun
