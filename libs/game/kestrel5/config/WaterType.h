#pragma once
// Water records (pool of 16).

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"

namespace zun::game {

class WaterType final : public BaseOnlyConfigType<WaterType, 16> {
public:
    using BaseOnlyConfigType::BaseOnlyConfigType;
};

} // namespace zun::game
