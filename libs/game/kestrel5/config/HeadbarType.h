#pragma once
// Head bar records, configuration type 33 (pool of 32).

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"

namespace zun::game {

class HeadbarType final : public BaseOnlyConfigType<HeadbarType, 32> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::HEADBAR;
    using BaseOnlyConfigType::BaseOnlyConfigType;
};

} // namespace zun::game
