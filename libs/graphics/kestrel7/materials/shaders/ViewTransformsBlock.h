#pragma once
// The "ViewTransforms" uniform block of the generators that use the view
// matrices. With uniform buffers the preamble's macros make it a std140
// block named ViewTransforms; without them, five plain uniforms.

#include <string>

namespace zun::graphics {

std::string WriteViewTransformsBlock();

} // namespace zun::graphics
