#pragma once
// What the application asks of its window: the size in pixels, the
// smallest size it accepts, the window flag and a title.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct WindowDesc {
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    int32_t m_MinWidth = 0;
    int32_t m_MinHeight = 0;
    uint8_t m_WindowFlags = 1;
    vmk::string m_Title;
};

} // namespace zun
