#pragma once
// Cursor records (pool of 64).

#include "libs/game/kestrel5/config/BaseOnlyConfigType.h"

namespace zun::game {

class CursorType final : public BaseOnlyConfigType<CursorType, 64> {
public:
    using BaseOnlyConfigType::BaseOnlyConfigType;
};

} // namespace zun::game
