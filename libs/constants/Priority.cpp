#include "libs/constants/Priority.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {
constexpr Priority PRIORITY_TABLE[Priority::ENUM_SIZE] = {{0}, {1}, {2}, {3}};
} // namespace

const Priority* const Priority::URGENT = &PRIORITY_TABLE[0];
const Priority* const Priority::HIGH = &PRIORITY_TABLE[1];
const Priority* const Priority::LOW = &PRIORITY_TABLE[2];
const Priority* const Priority::NONE = &PRIORITY_TABLE[3];

const Priority* Priority::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &PRIORITY_TABLE[id] : nullptr;
}

const Priority* Priority::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < Priority::ENUM_SIZE, "Priority: Invalid Priority ID requested");
    return &PRIORITY_TABLE[id];
}

} // namespace zun
