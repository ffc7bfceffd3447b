#pragma once
// A decoded image: 8-bit RGBA pixels, rows top-down. Shared read-only.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::platform {

struct Image {
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    vmk::vector<uint8_t> m_rgba;
};

} // namespace zun::platform
