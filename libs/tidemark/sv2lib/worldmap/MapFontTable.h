#pragma once
// The label fonts of the world map by font key (the key of a label's text
// size), shared by an area's renderer and its squares.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class PixFont;

using MapFontTable = vmk::map<int32_t, vmk::shared_ptr<PixFont>>;

} // namespace zun::tidemark
