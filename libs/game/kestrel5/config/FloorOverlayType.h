#pragma once
// Floor overlay records, configuration type 4 (pool of 128). No decoder
// fills them yet: the terrain build reads the fields below, which their
// creator sets.

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"

namespace zun::game {

class FloorOverlayType final : public BaseOnlyConfigType<FloorOverlayType, 128> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::FLOOR_OVERLAY;
    using BaseOnlyConfigType::BaseOnlyConfigType;

    uint32_t m_colour = 0;       // RGBA, red in the top byte, alpha in the low byte
    int32_t m_textureId = -1;    // -1: untextured
    float m_textureScale = 1.0f;
    int32_t m_value = 0;         // blend priority of the overlay where it meets others
    uint8_t m_flag = 0;          // non-zero: the overlay's layers take the build's layer flag
};

} // namespace zun::game
