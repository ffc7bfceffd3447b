#pragma once
// How a debug primitive is drawn: a colour and flags that the collector
// interprets (boxes are usually drawn with flags 3, text labels with 1).

#include <cstdint>

namespace zun::graphics {

struct DebugPrimitiveStyle {
    // 0xAARRGGBB.
    uint32_t m_colour = 0xFFFFFFFFu;
    uint32_t m_flags = 0;
};

} // namespace zun::graphics
