#pragma once
// Floor overlay records, configuration type 4 (pool of 128).

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"

namespace zun::game {

class FloorOverlayType final : public BaseOnlyConfigType<FloorOverlayType, 128> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::FLOOR_OVERLAY;
    using BaseOnlyConfigType::BaseOnlyConfigType;
};

} // namespace zun::game
