#include "libs/math/BigInteger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using zun::BigInteger;

std::vector<uint8_t> Bytes(const BigInteger& value)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(value.GetByteSize()));
    const size_t written = value.ToBytes(bytes.data(), bytes.size());
    bytes.resize(written);
    return bytes;
}

TEST(BigInteger, ParsesDigitsOfTheRadixAndRefusesTheRest)
{
    BigInteger value;
    ASSERT_TRUE(value.SetFromString("10001", 16));
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0x01, 0x00, 0x01}));
    ASSERT_TRUE(value.SetFromString("aBcD", 16));
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0xAB, 0xCD}));

    for (const char* bad : {"", "12g4", "-1", "0x10", " 10", "10 "}) {
        EXPECT_FALSE(value.SetFromString(bad, 16)) << '"' << bad << '"';
    }
    EXPECT_FALSE(value.SetFromString("19", 8));
    // A refused text leaves the value alone.
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST(BigInteger, ByteFormIsMinimalBigEndian)
{
    const uint8_t input[] = {0x00, 0x00, 0x80, 0x01, 0xFF};
    BigInteger value;
    value.SetFromBytes(input, sizeof(input));
    EXPECT_EQ(value.GetByteSize(), 3);
    EXPECT_EQ(value.GetBitCount(), 24);
    EXPECT_TRUE(value.IsOdd());
    EXPECT_EQ(Bytes(value), (std::vector<uint8_t>{0x80, 0x01, 0xFF}));

    BigInteger zero;
    zero.SetFromBytes(input, 2);
    EXPECT_TRUE(zero.IsZero());
    EXPECT_EQ(zero.GetByteSize(), 0);
    EXPECT_FALSE(zero.IsOdd());
}

TEST(BigInteger, PowModKnownAnswers)
{
    BigInteger base, exponent, modulus, result;
    base.SetFromUInt(4);
    exponent.SetFromUInt(13);
    modulus.SetFromUInt(497);
    BigInteger::PowMod(base, exponent, modulus, result);
    BigInteger expected;
    expected.SetFromUInt(445);
    EXPECT_EQ(result, expected);

    // 2^127 - 1 is prime, so 3^(p-1) mod p is 1 (Fermat).
    ASSERT_TRUE(modulus.SetFromString("7fffffffffffffffffffffffffffffff", 16));
    ASSERT_TRUE(exponent.SetFromString("7ffffffffffffffffffffffffffffffe", 16));
    base.SetFromUInt(3);
    BigInteger::PowMod(base, exponent, modulus, result);
    expected.SetFromUInt(1);
    EXPECT_EQ(result, expected);
}

TEST(BigIntegerDeathTest, PowModWithZeroModulusIsFatal)
{
    BigInteger base, exponent, modulus, result;
    base.SetFromUInt(2);
    exponent.SetFromUInt(3);
    EXPECT_DEATH(BigInteger::PowMod(base, exponent, modulus, result), "BigInteger::PowMod failed");
}

TEST(BigInteger, TryPowModReportsTheFailureInstead)
{
    BigInteger base, exponent, modulus, result;
    base.SetFromUInt(2);
    exponent.SetFromUInt(3);
    EXPECT_FALSE(BigInteger::TryPowMod(base, exponent, modulus, result));
    modulus.SetFromUInt(5);
    ASSERT_TRUE(BigInteger::TryPowMod(base, exponent, modulus, result));
    BigInteger expected;
    expected.SetFromUInt(3);
    EXPECT_EQ(result, expected);
}

} // namespace
