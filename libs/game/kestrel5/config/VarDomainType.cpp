#include "libs/game/kestrel5/config/VarDomainType.h"

#include "libs/vmk/Assert.h"

namespace zun::game {

namespace {
constexpr VarDomainType VAR_DOMAIN_TABLE[VarDomainType::ENUM_SIZE] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}};
} // namespace

const VarDomainType* VarDomainType::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &VAR_DOMAIN_TABLE[id] : nullptr;
}

const VarDomainType* VarDomainType::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < ENUM_SIZE, "VarDomainType: Invalid VarDomainType ID requested");
    return &VAR_DOMAIN_TABLE[id];
}

} // namespace zun::game
