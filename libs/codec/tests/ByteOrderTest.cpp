#include "libs/codec/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(ByteOrder, MatchesTheMemoryLayout)
{
    const uint32_t value = 0x01020304;
    uint8_t bytes[4];
    memcpy(bytes, &value, sizeof bytes);
    EXPECT_EQ(zun::IsLittleEndian(), bytes[0] == 0x04);
    EXPECT_EQ(zun::IsBigEndian(), bytes[0] == 0x01);
    EXPECT_NE(zun::IsLittleEndian(), zun::IsBigEndian());
}

} // namespace
