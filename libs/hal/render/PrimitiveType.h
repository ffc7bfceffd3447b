#pragma once
// What the vertices of a draw make. The values are the OpenGL ES draw
// modes, which the backend passes on unchanged (and checks against GL's
// names in OGL/RenderStateValues_OGL.cpp).

#include <cstdint>

namespace zun {

enum PrimitiveType : uint32_t {
    PRIMITIVE_POINTS = 0,
    PRIMITIVE_LINES = 1,
    PRIMITIVE_LINE_LOOP = 2,
    PRIMITIVE_LINE_STRIP = 3,
    PRIMITIVE_TRIANGLES = 4,
    PRIMITIVE_TRIANGLE_STRIP = 5,
    PRIMITIVE_TRIANGLE_FAN = 6,
};

} // namespace zun
