#include "libs/constants/ModeWhere.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {
constexpr ModeWhere MODE_WHERE_TABLE[ModeWhere::ENUM_SIZE] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {-1}, {-1}, {-1}, {10}};
} // namespace

const ModeWhere* const ModeWhere::LIVE = &MODE_WHERE_TABLE[0];
const ModeWhere* const ModeWhere::WTRC = &MODE_WHERE_TABLE[1];
const ModeWhere* const ModeWhere::WTQA = &MODE_WHERE_TABLE[2];
const ModeWhere* const ModeWhere::WTWIP = &MODE_WHERE_TABLE[3];
const ModeWhere* const ModeWhere::LOCAL = &MODE_WHERE_TABLE[4];
const ModeWhere* const ModeWhere::WTI = &MODE_WHERE_TABLE[5];

const ModeWhere* ModeWhere::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &MODE_WHERE_TABLE[id] : nullptr;
}

const ModeWhere* ModeWhere::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < ModeWhere::ENUM_SIZE, "ModeWhere: Invalid ModeWhere ID requested");
    return &MODE_WHERE_TABLE[id];
}

} // namespace zun
