#pragma once
// What the application asks of its window: the size in pixels, the
// smallest size it accepts, the window flag and a title; and what the game
// client keeps with it: the game area's size and the window's saved
// position (the bytes of the client's option).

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
    uint32_t m_GameAreaWidth = 0;
    uint32_t m_GameAreaHeight = 0;
    vmk::vector<uint8_t> m_SavedPosition;
};

} // namespace zun
