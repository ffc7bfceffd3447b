#include "libs/crypto/Whirlpool.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/whrlpool.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Hex(const uint8_t* bytes, size_t length)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 15];
    }
    return text;
}

// Adds the data in chunks of `chunk` bytes (all at once for 0).
std::string Digest(const void* data, size_t length, size_t chunk = 0)
{
    zun::Whirlpool state;
    state.Init();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (chunk == 0) {
        chunk = length == 0 ? 1 : length;
    }
    for (size_t offset = 0; offset < length; offset += chunk) {
        const size_t take = std::min(chunk, length - offset);
        state.Add(bytes + offset, take * 8);
    }
    uint8_t digest[zun::Whirlpool::DIGEST_BYTES];
    state.Finalize(digest);
    return Hex(digest, sizeof digest);
}

std::string OpenSslDigest(const void* data, size_t length)
{
    uint8_t digest[WHIRLPOOL_DIGEST_LENGTH];
    WHIRLPOOL(data, length, digest);
    return Hex(digest, sizeof digest);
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

// The test vectors of ISO/IEC 10118-3 for the final Whirlpool.
TEST(Whirlpool, IsoVectors)
{
    const std::pair<std::string, const char*> vectors[] = {
        {"", "19FA61D75522A4669B44E39C1D2E1726C530232130D407F89AFEE0964997F7A73E83BE698B288FEBCF88E3E03C4F0757EA8964E59B63D93708B138CC42A66EB3"},
        {"a", "8ACA2602792AEC6F11A67206531FB7D7F0DFF59413145E6973C45001D0087B42D11BC645413AEFF63A42391A39145A591A92200D560195E53B478584FDAE231A"},
        {"abc", "4E2448A4C6F486BB16B6562C73B4020BF3043E3A731BCE721AE1B303D97E6D4C7181EEBDB6C57E277D0E34957114CBD6C797FC9D95D8B582D225292076D4EEF5"},
        {"message digest", "378C84A4126E2DC6E56DCC7458377AAC838D00032230F53CE1F5700C0FFB4D3B8421557659EF55C106B4B52AC5A4AAA692ED920052838F3362E86DBD37A8903E"},
        {"abcdefghijklmnopqrstuvwxyz", "F1D754662636FFE92C82EBB9212A484A8D38631EAD4238F5442EE13B8054E41B08BF2A9251C30B6A0B8AAE86177AB4A6F68F673E7207865D5D9819A3DBA4EB3B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "DC37E008CF9EE69BF11F00ED9ABA26901DD7C28CDEC066CC6AF42E40F82F3A1E08EBA26629129D8FB7CB57211B9281A65517CC879D7B962142C65F5A7AF01467"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "466EF18BABB0154D25B9D38A6414F5C08784372BCCB204D6549C4AFADB6014294D5BD8DF2A6C44E538CD047B2681A51A2C60481E88C5A20B2C2A80CF3A9A083B"},
        {"abcdbcdecdefdefgefghfghighijhijk", "2A987EA40F917061F5D6F0A0E4644F488A7A5A52DEEE656207C562F988E95C6916BDC8031BC5BE1B7B947639FE050B56939BAAA0ADFF9AE6745B7B181C3BE3FD"},
        {std::string(1000000, 'a'), "0C99005BEB57EFF50A7CF005560DDF5D29057FD86B20BFD62DECA0F1CCEA4AF51FC15490EDDC47AF32BB2B66C34FF9AD8C6008AD677F77126953B226E4ED8B01"},
    };
    for (const auto& [message, expected] : vectors) {
        EXPECT_EQ(Digest(message.data(), message.size()), expected) << message.substr(0, 20);
    }
}

TEST(Whirlpool, OneMillionAInSmallPieces)
{
    // Ten 'a' at a time, so the bytes cross block boundaries at every offset.
    zun::Whirlpool state;
    state.Init();
    const uint8_t tenA[10] = {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'};
    for (int i = 0; i < 100000; ++i) {
        state.Add(tenA, 80);
    }
    uint8_t digest[zun::Whirlpool::DIGEST_BYTES];
    state.Finalize(digest);
    EXPECT_EQ(Hex(digest, sizeof digest),
              "0C99005BEB57EFF50A7CF005560DDF5D29057FD86B20BFD62DECA0F1CCEA4AF51FC15490EDDC47AF32BB2B66C34FF9AD8C6008AD677F77126953B226E4ED8B01");
}

TEST(Whirlpool, EveryChunkSizeGivesTheSameDigest)
{
    const std::vector<uint8_t> message = RandomBytes(1000, 3);
    const std::string whole = Digest(message.data(), message.size());
    EXPECT_EQ(whole, OpenSslDigest(message.data(), message.size()));
    for (size_t chunk = 1; chunk <= 130; ++chunk) {
        EXPECT_EQ(Digest(message.data(), message.size(), chunk), whole) << chunk;
    }
}

// Lengths around the padding boundary: with 31 bytes in the last block the
// length still fits, with 32 and 33 it needs an extra block.
TEST(Whirlpool, AgreesWithOpenSslAcrossThePaddingBoundary)
{
    const std::vector<uint8_t> bytes = RandomBytes(600, 4);
    for (size_t blocks = 0; blocks < 5; ++blocks) {
        for (const size_t rest : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{63}}) {
            const size_t length = blocks * 64 + rest;
            EXPECT_EQ(Digest(bytes.data(), length), OpenSslDigest(bytes.data(), length)) << length;
            EXPECT_EQ(Digest(bytes.data(), length, 7), OpenSslDigest(bytes.data(), length)) << length;
        }
    }
    for (size_t length = 0; length <= 200; ++length) {
        EXPECT_EQ(Digest(bytes.data(), length), OpenSslDigest(bytes.data(), length)) << length;
    }
}

// Bit strings whose length is not a multiple of 8, in one call.
TEST(Whirlpool, OddBitLengthsAgreeWithOpenSsl)
{
    const std::vector<uint8_t> bytes = RandomBytes(200, 5);
    for (size_t bits = 0; bits <= 1100; bits += 7) {
        uint8_t expected[WHIRLPOOL_DIGEST_LENGTH];
        WHIRLPOOL_CTX context;
        WHIRLPOOL_Init(&context);
        WHIRLPOOL_BitUpdate(&context, bytes.data(), bits);
        WHIRLPOOL_Final(expected, &context);

        zun::Whirlpool state;
        state.Init();
        state.Add(bytes.data(), bits);
        uint8_t digest[zun::Whirlpool::DIGEST_BYTES];
        state.Finalize(digest);
        EXPECT_EQ(Hex(digest, sizeof digest), Hex(expected, sizeof expected)) << bits;
    }
}

// A bit string of n bits lies in (n + 7) / 8 bytes with its first bit at
// position (8 - n % 8) % 8 of the first byte, most significant bit first.
struct BitString {
    std::vector<bool> bits;

    void Append(const uint8_t* bytes, size_t count)
    {
        const size_t gap = (8 - count % 8) % 8;
        for (size_t i = 0; i < count; ++i) {
            const size_t position = gap + i;
            bits.push_back(((bytes[position / 8] >> (7 - position % 8)) & 1) != 0);
        }
    }
    std::vector<uint8_t> Bytes() const
    {
        const size_t gap = (8 - bits.size() % 8) % 8;
        std::vector<uint8_t> bytes((bits.size() + 7) / 8);
        for (size_t i = 0; i < bits.size(); ++i) {
            if (bits[i]) {
                bytes[(gap + i) / 8] |= static_cast<uint8_t>(0x80 >> ((gap + i) % 8));
            }
        }
        return bytes;
    }
};

// Several calls with odd bit counts, crossing block boundaries, hash the
// concatenated bit string.
TEST(Whirlpool, OddBitPiecesConcatenate)
{
    std::mt19937 engine(6);
    for (int trial = 0; trial < 300; ++trial) {
        zun::Whirlpool pieces;
        pieces.Init();
        BitString all;
        const int calls = 2 + static_cast<int>(engine() % 4);
        for (int call = 0; call < calls; ++call) {
            const std::vector<uint8_t> bytes = RandomBytes(100, engine());
            const size_t bits = engine() % 700;
            pieces.Add(bytes.data(), bits);
            all.Append(bytes.data(), bits);
        }
        uint8_t digest[zun::Whirlpool::DIGEST_BYTES];
        pieces.Finalize(digest);

        const std::vector<uint8_t> joined = all.Bytes();
        zun::Whirlpool whole;
        whole.Init();
        whole.Add(joined.data(), all.bits.size());
        uint8_t expected[zun::Whirlpool::DIGEST_BYTES];
        whole.Finalize(expected);
        ASSERT_EQ(Hex(digest, sizeof digest), Hex(expected, sizeof expected)) << trial;
    }
}

} // namespace
