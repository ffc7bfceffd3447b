#include "libs/codec/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string Encode(std::string_view bytes)
{
    vmk::string out;
    zun::Base64::Instance().Encode(out, bytes.data(), bytes.size());
    return std::string(out);
}

bool Decode(std::string_view text, std::string& bytes)
{
    vmk::vector<uint8_t> out;
    const bool ok = zun::Base64::Instance().Decode(out, text);
    bytes.assign(out.begin(), out.end());
    return ok;
}

// RFC 4648, section 10.
const std::pair<const char*, const char*> RFC_VECTORS[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, RfcVectorsBothWays)
{
    for (const auto& [plain, encoded] : RFC_VECTORS) {
        EXPECT_EQ(Encode(plain), encoded);
        std::string decoded;
        EXPECT_TRUE(Decode(encoded, decoded)) << encoded;
        EXPECT_EQ(decoded, plain) << encoded;
    }
    EXPECT_EQ(Encode("abc"), "YWJj");
}

TEST(Base64, EncodeAppends)
{
    vmk::string out = "key=";
    zun::Base64::Instance().Encode(out, "fo", 2);
    EXPECT_EQ(out, "key=Zm8=");
}

TEST(Base64, AlternateAlphabetAndUnpaddedEndings)
{
    // 0xFB 0xFF 0xBF encodes to "+/+/"; the alternate characters decode alike.
    const std::string bytes = "\xFB\xFF\xBF";
    EXPECT_EQ(Encode(bytes), "+/+/");
    for (const char* text : {"+/+/", "*-*-", "+-*/"}) {
        std::string decoded;
        EXPECT_TRUE(Decode(text, decoded)) << text;
        EXPECT_EQ(decoded, bytes) << text;
    }
    const std::pair<const char*, const char*> unpadded[] = {{"Zg", "f"}, {"Zm8", "fo"}, {"Zm9vYg", "foob"}};
    for (const auto& [text, plain] : unpadded) {
        std::string decoded;
        EXPECT_TRUE(Decode(text, decoded)) << text;
        EXPECT_EQ(decoded, plain) << text;
    }
}

TEST(Base64, RefusesMalformedText)
{
    const char* bad[] = {
        "Z",          // a lone final character carries no byte
        "Zm9vY",      // the same after whole groups (used to write past the output)
        "Zm9v!mFy",   // character outside the alphabets
        "Zm9v\xC3\xA9", // non-ASCII
        "Zm 9v",      // whitespace is not part of the alphabet
        "Zg==Zm8=",   // data after the padding
        "Z===",       // too much padding
        "====",
        "Zg=",        // padding that does not close a quartet
        "Z=g=",       // padding inside a quartet
        "Zm9v=",
    };
    for (const char* text : bad) {
        vmk::vector<uint8_t> out{1, 2, 3};
        EXPECT_FALSE(zun::Base64::Instance().Decode(out, text)) << text;
        EXPECT_TRUE(out.empty()) << text;
    }
}

TEST(Base64, RoundTripsRandomBytes)
{
    std::mt19937 engine(7);
    for (size_t length = 0; length < 200; ++length) {
        std::string bytes(length, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(engine());
        }
        const std::string text = Encode(bytes);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        std::string decoded;
        ASSERT_TRUE(Decode(text, decoded)) << length;
        EXPECT_EQ(decoded, bytes) << length;
    }
}

TEST(Base64, DecodeTableCoversBothAlphabets)
{
    const zun::Base64& codec = zun::Base64::Instance();
    EXPECT_EQ(codec.ValueOf('A'), 0);
    EXPECT_EQ(codec.ValueOf('z'), 51);
    EXPECT_EQ(codec.ValueOf('9'), 61);
    EXPECT_EQ(codec.ValueOf('+'), 62);
    EXPECT_EQ(codec.ValueOf('*'), 62);
    EXPECT_EQ(codec.ValueOf('/'), 63);
    EXPECT_EQ(codec.ValueOf('-'), 63);
    EXPECT_EQ(codec.ValueOf('='), -1);
    EXPECT_EQ(codec.ValueOf('\x80'), -1);
    EXPECT_EQ(&codec, &zun::Base64::Instance());
}

} // namespace
