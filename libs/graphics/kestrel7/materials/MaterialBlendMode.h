#pragma once
// The three blend modes a material draws with. Each is one process-wide
// descriptor; materials hold a pointer to one and compare them by address.
//   0: opaque (the default); alpha-tested only when the draw enables alpha.
//   1: alpha-tested with the material's own threshold.
//   2: alpha-tested at a fixed threshold in the depth passes, and queued
//      with the blended work.

#include <cstdint>

namespace zun::graphics {

struct MaterialBlendMode {
    // Also the render queue index of opaque-path draws in this mode.
    uint8_t m_queueIndex = 0;

    static constexpr uint8_t COUNT = 3;

    // The descriptor of mode 0, 1 or 2; any other number gives mode 0.
    static const MaterialBlendMode& Get(uint8_t mode)
    {
        static const MaterialBlendMode s_modes[COUNT] = {{0}, {1}, {2}};
        return s_modes[mode < COUNT ? mode : 0];
    }
};

} // namespace zun::graphics
