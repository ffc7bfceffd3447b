#include "libs/xr4/DataStatus.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {
constexpr DataStatus TABLE[DataStatus::ENUM_SIZE] = {{0, "MISSING"}, {1, "NOTLOADED"}, {2, "READY"}};
} // namespace

const DataStatus* const DataStatus::MISSING = &TABLE[0];
const DataStatus* const DataStatus::NOTLOADED = &TABLE[1];
const DataStatus* const DataStatus::READY = &TABLE[2];

const DataStatus* DataStatus::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &TABLE[id] : nullptr;
}

const DataStatus* DataStatus::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < DataStatus::ENUM_SIZE, "DataStatus: Invalid DataStatus ID requested");
    return &TABLE[id];
}

} // namespace zun
