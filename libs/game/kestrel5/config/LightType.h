#pragma once
// Light records (pool of 32).

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"

namespace zun::game {

class LightType final : public BaseOnlyConfigType<LightType, 32> {
public:
    using BaseOnlyConfigType::BaseOnlyConfigType;
};

} // namespace zun::game
