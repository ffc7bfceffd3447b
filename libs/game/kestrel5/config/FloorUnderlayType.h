#pragma once
// Floor underlay records, configuration type 1 (pool of 128). No decoder
// fills them yet: the terrain build reads the fields below, which their
// creator sets.

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"

namespace zun::game {

class FloorUnderlayType final : public BaseOnlyConfigType<FloorUnderlayType, 128> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::FLOOR_UNDERLAY;
    using BaseOnlyConfigType::BaseOnlyConfigType;

    int32_t m_textureId = -1;    // -1: untextured
    float m_textureScale = 1.0f;
};

} // namespace zun::game
