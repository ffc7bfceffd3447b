#include "libs/bytepacking/Packet.h"
#include "libs/math/BigInteger.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using zun::BigInteger;
using zun::CheckedPacket;
using zun::Packet;
using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& text)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes PacketBytes(const Packet& p)
{
    return Bytes(p.GetData(), p.GetData() + p.GetSize());
}

// ---------------------------------------------------------------------------
// XTEA. The reference works on bytes, from the published description of the
// cipher, apart from the packet's own code.

struct XteaReference {
    static uint32_t Load(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
    static void Store(uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    }
    static void EncipherBlock(uint8_t* block, const uint32_t k[4])
    {
        uint32_t y = Load(block);
        uint32_t z = Load(block + 4);
        uint32_t sum = 0;
        for (int n = 32; n > 0; --n) {
            y += ((z << 4 ^ z >> 5) + z) ^ (sum + k[sum & 3]);
            sum += 0x9E3779B9u;
            z += ((y << 4 ^ y >> 5) + y) ^ (sum + k[sum >> 11 & 3]);
        }
        Store(block, y);
        Store(block + 4, z);
    }
};

struct XteaVector {
    std::array<uint32_t, 4> key;
    const char* plain;
    const char* cipher;
};

// Published test vectors of XTEA (32 cycles, big-endian words).
const XteaVector XTEA_VECTORS[] = {
    {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, "4142434445464748", "497df3d072612cb5"},
    {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, "4141414141414141", "e78f2d13744341d8"},
    {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, "5a5b6e278948d77f", "4141414141414141"},
    {{0, 0, 0, 0}, "4142434445464748", "a0390589f8b8efa5"},
    {{0, 0, 0, 0}, "4141414141414141", "ed23375a821a8c2d"},
    {{0, 0, 0, 0}, "70e1225d6e4e7655", "4141414141414141"},
};

TEST(PacketXtea, MatchesPublishedVectorsBothWays)
{
    for (const XteaVector& v : XTEA_VECTORS) {
        const uint32_t key[4] = {v.key[0], v.key[1], v.key[2], v.key[3]};
        Bytes reference = Hex(v.plain);
        XteaReference::EncipherBlock(reference.data(), key);
        ASSERT_EQ(reference, Hex(v.cipher)) << "reference for " << v.plain;

        const Bytes plain = Hex(v.plain);
        Packet p(plain.data(), plain.size());
        p.XteaEncrypt(key, 0, 8);
        EXPECT_EQ(PacketBytes(p), Hex(v.cipher)) << v.plain;
        p.XteaDecrypt(key, 0, 8);
        EXPECT_EQ(PacketBytes(p), plain) << v.plain;
    }
}

TEST(PacketXtea, RangeOfWholeBlocksOnlyAndPositionKept)
{
    const uint32_t key[4] = {0xDEADBEEF, 0x01234567, 0x89ABCDEF, 0x0F1E2D3C};
    Bytes data(34);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // Three whole blocks from offset 2, then a 4-byte tail inside the range
    // and 2 bytes after it.
    Bytes expected = data;
    for (int block = 0; block < 3; ++block) {
        XteaReference::EncipherBlock(expected.data() + 2 + 8 * block, key);
    }

    Packet p(data.data(), data.size());
    p.SetPos(5);
    p.XteaEncrypt(key, 2, 30);
    EXPECT_EQ(PacketBytes(p), expected);
    EXPECT_EQ(p.GetPos(), 5u);

    p.XteaDecrypt(key, 2, 30);
    EXPECT_EQ(PacketBytes(p), data);
    EXPECT_EQ(p.GetPos(), 5u);

    // Twelve bytes hold one block: the last four stay as they are.
    Packet twelve(data.data(), 12);
    twelve.XteaEncrypt(key, 0, 12);
    Bytes first = Bytes(data.begin(), data.begin() + 12);
    XteaReference::EncipherBlock(first.data(), key);
    EXPECT_EQ(PacketBytes(twelve), first);

    // An empty or reversed range changes nothing.
    Packet same(data.data(), data.size());
    same.XteaEncrypt(key, 8, 15);
    same.XteaEncrypt(key, 20, 4);
    EXPECT_EQ(PacketBytes(same), data);
}

TEST(PacketXtea, CheckedRangeBeyondTheDataChangesNothing)
{
    const uint32_t key[4] = {1, 2, 3, 4};
    const Bytes data(20, 0x5A);
    for (auto range : {std::pair{4, 28}, std::pair{-8, 8}, std::pair{16, 24}}) {
        CheckedPacket p(data.data(), data.size());
        p.XteaDecrypt(key, range.first, range.second);
        EXPECT_TRUE(p.HasFailed()) << range.first << ".." << range.second;
        EXPECT_EQ(Bytes(p.GetData(), p.GetData() + p.GetSize()), data);
    }
}

TEST(PacketXteaDeathTest, RangeBeyondTheDataIsFatal)
{
    const uint32_t key[4] = {1, 2, 3, 4};
    Packet p(20);
    EXPECT_DEATH(p.XteaEncrypt(key, 16, 24), "Expected pos\\(24\\) to be <= size\\(20\\)");
    EXPECT_DEATH(p.XteaEncrypt(key, -4, 4), "start >= 0");
}

// ---------------------------------------------------------------------------
// RSA: encrypted with the packet, decrypted with OpenSSL and a key pair made
// here.

struct KeyPair {
    BigInteger n;
    BigInteger e;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> sslN{nullptr, BN_free};
    std::unique_ptr<BIGNUM, decltype(&BN_free)> sslD{nullptr, BN_free};
};

BigInteger FromBignum(const BIGNUM* value)
{
    char* hex = BN_bn2hex(value);
    BigInteger result;
    EXPECT_TRUE(result.SetFromString(hex, 16));
    OPENSSL_free(hex);
    return result;
}

KeyPair MakeKeyPair(unsigned bits)
{
    KeyPair pair;
    EVP_PKEY* pKey = EVP_RSA_gen(bits);
    EXPECT_NE(pKey, nullptr);
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    BIGNUM* d = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(pKey, OSSL_PKEY_PARAM_RSA_N, &n), 1);
    EXPECT_EQ(EVP_PKEY_get_bn_param(pKey, OSSL_PKEY_PARAM_RSA_E, &e), 1);
    EXPECT_EQ(EVP_PKEY_get_bn_param(pKey, OSSL_PKEY_PARAM_RSA_D, &d), 1);
    pair.n = FromBignum(n);
    pair.e = FromBignum(e);
    pair.sslN.reset(n);
    pair.sslD.reset(d);
    BN_free(e);
    EVP_PKEY_free(pKey);
    return pair;
}

Bytes Decrypt(const KeyPair& key, const uint8_t* pCipher, size_t length)
{
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* c = BN_bin2bn(pCipher, static_cast<int>(length), nullptr);
    BIGNUM* m = BN_new();
    EXPECT_EQ(BN_mod_exp(m, c, key.sslD.get(), key.sslN.get(), ctx), 1);
    Bytes plain(static_cast<size_t>(BN_num_bytes(m)));
    BN_bn2bin(m, plain.data());
    BN_free(m);
    BN_free(c);
    BN_CTX_free(ctx);
    return plain;
}

Packet LoginLikeBlock(Bytes& written)
{
    Packet p(200);
    p.PutUInt8(10);
    for (uint32_t i = 0; i < 4; ++i) {
        p.PutInt32(static_cast<int32_t>(0x9E3779B9u * (i + 1)));
    }
    p.PutInt64(-5);
    p.PutString("password", true);
    written.assign(p.GetData(), p.GetData() + p.GetPos());
    return p;
}

TEST(PacketRsa, BlockDecryptsWithThePrivateKey)
{
    const KeyPair key = MakeKeyPair(1024);
    Bytes plain;
    Packet p = LoginLikeBlock(plain);
    p.RsaEncrypt(key.e, key.n);

    p.SetPos(0);
    const uint32_t length = p.GetUInt16();
    ASSERT_GT(length, 0u);
    ASSERT_LE(length, 128u);
    EXPECT_EQ(p.GetPos(), 2u);
    EXPECT_EQ(Decrypt(key, p.GetData() + 2, length), plain);
}

TEST(PacketRsa, ZeroByteFormCountsTheZero)
{
    const KeyPair key = MakeKeyPair(1024);
    Bytes plain;
    Packet p = LoginLikeBlock(plain);
    p.RsaEncryptWithZeroByte(key.e, key.n);
    const uint64_t end = p.GetPos();

    p.SetPos(0);
    const uint32_t lengthPlusOne = p.GetUInt16();
    EXPECT_EQ(p.GetUInt8(), 0);
    const uint32_t length = lengthPlusOne - 1;
    EXPECT_EQ(end, length + 3u);
    EXPECT_EQ(Decrypt(key, p.GetData() + 3, length), plain);
}

TEST(PacketRsa, ResultHasItsMinimalLength)
{
    // m = 2, e = 3, n = 0x010001 (not a real key): c = 8, one byte.
    BigInteger e, n;
    e.SetFromUInt(3);
    n.SetFromUInt(0x010001);
    Packet p(8);
    p.PutUInt8(2);
    p.RsaEncrypt(e, n);
    EXPECT_EQ(p.GetPos(), 3u);
    EXPECT_EQ(Bytes(p.GetData(), p.GetData() + 3), (Bytes{0x00, 0x01, 0x08}));
}

TEST(PacketRsaDeathTest, ModulusMustBeLongerThanTheData)
{
    BigInteger e, n;
    e.SetFromUInt(3);
    n.SetFromUInt(0x010001);
    Packet p(8);
    p.PutUInt16(1);
    p.PutUInt8(1);
    EXPECT_DEATH(p.RsaEncrypt(e, n), "rsan.GetByteSize\\(\\) > \\(int\\)m_pos");
}

} // namespace
