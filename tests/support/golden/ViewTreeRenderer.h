#pragma once
// Draws a tree of the platform's views into an image on the CPU, as the
// reference pictures of the store screens are made: background colours
// with opacity, images (nearest pixel), labels' and buttons' text with the
// registered fonts, hidden views skipped. Points are pixels.

#include "tests/support/golden/GoldenImage.h"

namespace zun::platform {
class View;
}

namespace zun::golden {

Image RenderViewTree(const platform::View& root);

} // namespace zun::golden
