#include "libs/constants/ModeWhere.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {
constexpr ModeWhere TABLE[ModeWhere::ENUM_SIZE] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {-1}, {-1}, {-1}, {10}};
} // namespace

const ModeWhere* const ModeWhere::LIVE = &TABLE[0];
const ModeWhere* const ModeWhere::WTRC = &TABLE[1];
const ModeWhere* const ModeWhere::WTQA = &TABLE[2];
const ModeWhere* const ModeWhere::WTWIP = &TABLE[3];
const ModeWhere* const ModeWhere::LOCAL = &TABLE[4];
const ModeWhere* const ModeWhere::WTI = &TABLE[5];

const ModeWhere* ModeWhere::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &TABLE[id] : nullptr;
}

const ModeWhere* ModeWhere::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < ModeWhere::ENUM_SIZE, "ModeWhere: Invalid ModeWhere ID requested");
    return &TABLE[id];
}

} // namespace zun
