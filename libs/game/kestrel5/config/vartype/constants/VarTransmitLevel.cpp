#include "libs/game/kestrel5/config/vartype/constants/VarTransmitLevel.h"

#include "libs/vmk/Assert.h"

namespace zun::game {

namespace {
constexpr VarTransmitLevel VAR_TRANSMIT_LEVEL_TABLE[VarTransmitLevel::ENUM_SIZE] = {{0}, {1}, {2}};
} // namespace

const VarTransmitLevel* VarTransmitLevel::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &VAR_TRANSMIT_LEVEL_TABLE[id] : nullptr;
}

const VarTransmitLevel* VarTransmitLevel::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id>=0 && id <VarTransmitLevel::ENUM_SIZE, "VarTransmitLevel: Invalid VarTransmitLevel ID requested");
    return &VAR_TRANSMIT_LEVEL_TABLE[id];
}

} // namespace zun::game
