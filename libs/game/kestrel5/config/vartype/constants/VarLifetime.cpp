#include "libs/game/kestrel5/config/vartype/constants/VarLifetime.h"

#include "libs/vmk/Assert.h"

namespace zun::game {

namespace {
constexpr VarLifetime VAR_LIFETIME_TABLE[VarLifetime::ENUM_SIZE] = {{0}, {1}, {2}};
} // namespace

const VarLifetime* VarLifetime::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &VAR_LIFETIME_TABLE[id] : nullptr;
}

const VarLifetime* VarLifetime::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id>=0 && id <VarLifetime::ENUM_SIZE, "VarLifetime: Invalid VarLifetime ID requested");
    return &VAR_LIFETIME_TABLE[id];
}

} // namespace zun::game
