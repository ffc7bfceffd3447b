#pragma once
// MSI records (pool of 32).

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"

namespace zun::game {

class MSIType final : public BaseOnlyConfigType<MSIType, 32> {
public:
    using BaseOnlyConfigType::BaseOnlyConfigType;
};

} // namespace zun::game
