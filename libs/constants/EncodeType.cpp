#include "libs/constants/EncodeType.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {
constexpr EncodeType ENCODE_TYPE_TABLE[EncodeType::ENUM_SIZE] = {{0}, {1}, {2}, {3}, {4}};
} // namespace

const EncodeType* const EncodeType::ENCODE_2 = &ENCODE_TYPE_TABLE[2];
const EncodeType* const EncodeType::PNG_MIPPED = &ENCODE_TYPE_TABLE[3];
const EncodeType* const EncodeType::ENCODE_4 = &ENCODE_TYPE_TABLE[4];

const EncodeType* EncodeType::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &ENCODE_TYPE_TABLE[id] : nullptr;
}

const EncodeType* EncodeType::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < EncodeType::ENUM_SIZE, "EncodeType: Invalid EncodeType ID requested");
    return &ENCODE_TYPE_TABLE[id];
}

} // namespace zun
