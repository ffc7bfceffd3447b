#include "libs/codec/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(Crc32, CheckValues)
{
    EXPECT_EQ(zun::Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(zun::Crc32("", 0), 0u);
    EXPECT_EQ(zun::Crc32("a", 1), 0xE8B7BE43u);
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(zun::Crc32(fox, strlen(fox)), 0x414FA339u);
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(engine());
    }
    return bytes;
}

// Every length around the folding thresholds (16-byte lanes, 64-byte blocks)
// at every alignment, plus large buffers, must agree with zlib.
TEST(Crc32, AgreesWithZlibOnEveryLengthAndAlignment)
{
    const std::vector<uint8_t> bytes = RandomBytes(1024, 1);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t length = 0; length <= 300; ++length) {
            const uint32_t expected = static_cast<uint32_t>(crc32(0, bytes.data() + offset, static_cast<uInt>(length)));
            ASSERT_EQ(zun::Crc32(bytes.data() + offset, length), expected) << offset << " " << length;
        }
    }
    for (const size_t size : {size_t{4096}, size_t{65537}, size_t{1} << 20}) {
        const std::vector<uint8_t> large = RandomBytes(size, static_cast<uint32_t>(size));
        EXPECT_EQ(zun::Crc32(large.data(), large.size()), crc32(0, large.data(), static_cast<uInt>(large.size())))
            << size;
    }
}

TEST(Crc32, RunningValueContinuesAChecksum)
{
    const std::vector<uint8_t> bytes = RandomBytes(5000, 2);
    const uint32_t whole = zun::Crc32(bytes.data(), bytes.size());
    for (const size_t split : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{100}, size_t{4999}, size_t{5000}}) {
        const uint32_t first = zun::Crc32(bytes.data(), split);
        EXPECT_EQ(zun::Crc32(bytes.data() + split, bytes.size() - split, ~first), whole) << split;
    }
    // Any running value: the register starts from it on every path.
    for (const uint32_t running : {0u, 0x12345678u, 0xFFFFFFFEu}) {
        for (const size_t length : {size_t{7}, size_t{64}, size_t{200}}) {
            EXPECT_EQ(zun::Crc32(bytes.data(), length, running), crc32(~running, bytes.data(), static_cast<uInt>(length)));
        }
    }
}

} // namespace
