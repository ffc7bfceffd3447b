#include "libs/game/kestrel5/config/vartype/constants/VarTransmitLevel.h"

#include "libs/vmk/Assert.h"

namespace zun::game {

namespace {
constexpr VarTransmitLevel TABLE[VarTransmitLevel::ENUM_SIZE] = {{0}, {1}, {2}};
} // namespace

const VarTransmitLevel* VarTransmitLevel::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &TABLE[id] : nullptr;
}

const VarTransmitLevel* VarTransmitLevel::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id>=0 && id <VarTransmitLevel::ENUM_SIZE, "VarTransmitLevel: Invalid VarTransmitLevel ID requested");
    return &TABLE[id];
}

} // namespace zun::game
