#include "libs/xr4/index/Xr4MasterIndex.h"
#include "libs/xr4/index/Xr4MasterIndexKey.h"

#include "libs/xr4/Xr4Log.h"
#include "tests/support/content/ContentBytes.h"

#include <gtest/gtest.h>

// OpenSSL is the independent oracle for the digest and does the signing.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/whrlpool.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using zun::BigInteger;
using zun::Xr4MasterIndex;
using zun::Xr4MasterIndexKey;
using zun::Xr4MasterIndexKeySettings;
using zun::testcontent::AppendBig32;
using zun::testcontent::AppendBytes;
using zun::testcontent::Bytes;
using DecodeResult = Xr4MasterIndex::DecodeResult;

// The private half of the project's master-index key.
class SigningKey {
public:
    SigningKey()
    {
        FILE* pFile = fopen(QUORL_FIXTURES_DIR "/master-index-key-private.pem", "r");
        if (pFile != nullptr) {
            m_pKey = PEM_read_PrivateKey(pFile, nullptr, nullptr, nullptr);
            fclose(pFile);
        }
        m_loaded = m_pKey != nullptr && EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_N, &m_pN) == 1 &&
                   EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_E, &m_pE) == 1 &&
                   EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_D, &m_pD) == 1;
    }
    ~SigningKey()
    {
        EVP_PKEY_free(m_pKey);
        BN_free(m_pN);
        BN_free(m_pE);
        BN_free(m_pD);
    }

    bool IsLoaded() const { return m_loaded; }

    // block^d mod n as minimal big-endian bytes.
    Bytes Sign(const Bytes& block) const
    {
        BN_CTX* pContext = BN_CTX_new();
        BIGNUM* pMessage = BN_bin2bn(block.data(), int(block.size()), nullptr);
        BIGNUM* pSignature = BN_new();
        BN_mod_exp(pSignature, pMessage, m_pD, m_pN, pContext);
        Bytes out(size_t(BN_num_bytes(pSignature)));
        BN_bn2bin(pSignature, out.data());
        BN_free(pSignature);
        BN_free(pMessage);
        BN_CTX_free(pContext);
        return out;
    }

    Bytes Modulus() const
    {
        Bytes out(size_t(BN_num_bytes(m_pN)));
        BN_bn2bin(m_pN, out.data());
        return out;
    }

    static std::string Hex(const BIGNUM* pValue)
    {
        char* pHex = BN_bn2hex(pValue);
        std::string text(pHex);
        OPENSSL_free(pHex);
        return text;
    }

    EVP_PKEY* m_pKey = nullptr;
    BIGNUM* m_pN = nullptr;
    BIGNUM* m_pE = nullptr;
    BIGNUM* m_pD = nullptr;
    bool m_loaded = false;
};

const SigningKey& Key()
{
    static const SigningKey s_key;
    return s_key;
}

struct Entry {
    uint32_t crc;
    int32_t version;
    int32_t groupCount;
    int32_t secondValue;
    uint8_t digestSeed;
};

Bytes Digest(const Bytes& bytes)
{
    Bytes digest(WHIRLPOOL_DIGEST_LENGTH);
    WHIRLPOOL(bytes.data(), bytes.size(), digest.data());
    return digest;
}

// The count byte and the entries, in their wire order.
Bytes SignedBytes(const std::vector<Entry>& entries)
{
    Bytes out = {uint8_t(entries.size())};
    for (const Entry& entry : entries) {
        AppendBig32(out, entry.crc);
        AppendBig32(out, uint32_t(entry.version));
        AppendBig32(out, uint32_t(entry.groupCount));
        AppendBig32(out, uint32_t(entry.secondValue));
        for (int i = 0; i < 64; ++i) {
            out.push_back(uint8_t(entry.digestSeed + i));
        }
    }
    return out;
}

// The 65-byte block the signature must open to.
Bytes DigestBlock(const Bytes& signedBytes, uint8_t firstByte = 0x5A)
{
    Bytes block = {firstByte};
    AppendBytes(block, Digest(signedBytes));
    return block;
}

Bytes Container(const Bytes& signedBytes, const Bytes& signature, uint8_t type = 0)
{
    Bytes out = {type};
    AppendBig32(out, uint32_t(signedBytes.size() + signature.size()));
    AppendBytes(out, signedBytes);
    AppendBytes(out, signature);
    return out;
}

Bytes Signed(const std::vector<Entry>& entries)
{
    const Bytes signedBytes = SignedBytes(entries);
    return Container(signedBytes, Key().Sign(DigestBlock(signedBytes)));
}

// Collects the archive code's warnings for one test.
class Xr4MasterIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Key().IsLoaded()) << "tests/fixtures/master-index-key-private.pem";
        s_warnings.clear();
        m_previousSink = zun::SetXr4LogSink([](const char* message) { s_warnings.push_back(message); });
    }
    void TearDown() override { zun::SetXr4LogSink(m_previousSink); }

    static DecodeResult Decode(const Bytes& received, Xr4MasterIndex& out,
                               const Xr4MasterIndexKey* pKey = &Xr4MasterIndexKey::GetDefault())
    {
        return Xr4MasterIndex::Decode(pKey, received, out);
    }

    static inline std::vector<std::string> s_warnings;
    zun::Xr4LogSink m_previousSink = nullptr;
};

TEST_F(Xr4MasterIndexTest, DefaultKeyIsThePublicHalfOfTheFixtureKey)
{
    BigInteger modulus;
    ASSERT_TRUE(modulus.SetFromString(SigningKey::Hex(Key().m_pN), 16));
    BigInteger exponent;
    ASSERT_TRUE(exponent.SetFromString(SigningKey::Hex(Key().m_pE), 16));
    EXPECT_EQ(Xr4MasterIndexKey::GetDefault().GetModulus(), modulus);
    EXPECT_EQ(Xr4MasterIndexKey::GetDefault().GetExponent(), exponent);
}

TEST_F(Xr4MasterIndexTest, NoEntriesSignTheCountByteAlone)
{
    const Bytes received = Signed({});
    Xr4MasterIndex index;
    ASSERT_EQ(Decode(received, index), DecodeResult::OK);
    EXPECT_EQ(index.GetMaximumArchiveId(), -1);
}

TEST_F(Xr4MasterIndexTest, EntriesAreReadInTheirWireOrder)
{
    const std::vector<Entry> entries = {{0xCAFEF00D, 7, 1200, -3, 1}, {0xFFFFFFFF, -1, 0, 99, 200}};
    const Bytes received = Signed(entries);
    // The signed bytes are offsets 5 to 165; the signature starts at 166.
    ASSERT_EQ(SignedBytes(entries).size(), 161u);
    Xr4MasterIndex index;
    ASSERT_EQ(Decode(received, index), DecodeResult::OK);
    ASSERT_EQ(index.GetMaximumArchiveId(), 1);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(index.GetCrc(i), entries[i].crc);
        EXPECT_EQ(index.GetVersion(i), entries[i].version);
        EXPECT_EQ(index.GetGroupCount(i), entries[i].groupCount);
        EXPECT_EQ(index.GetSecondValue(i), entries[i].secondValue);
        EXPECT_EQ(index.GetDigest(i)[0], entries[i].digestSeed);
        EXPECT_EQ(index.GetDigest(i)[63], uint8_t(entries[i].digestSeed + 63));
    }
}

// Every received form that must not be applied. A refused decode keeps the
// master index held before.
struct RefusalCase {
    const char* name;
    std::function<Bytes()> received;
    DecodeResult expected;
    bool withKey = true;
};

const std::vector<Entry> TWO = {{0x11111111, 3, 10, 0, 9}, {0x22222222, 4, 20, 1, 90}};

Bytes Tampered(uint64_t offset)
{
    Bytes bytes = Signed(TWO);
    bytes[offset] ^= 0x01;
    return bytes;
}

const RefusalCase REFUSALS[] = {
    // Whoever can compute a digest could forge a master index without a key.
    {"NoKey", [] { return Signed(TWO); }, DecodeResult::NO_KEY, false},
    {"NoKeyAndTheBareDigestBlock",
     [] {
         const Bytes signedBytes = SignedBytes(TWO);
         return Container(signedBytes, DigestBlock(signedBytes));
     },
     DecodeResult::NO_KEY, false},
    {"Empty", [] { return Bytes{}; }, DecodeResult::TRUNCATED},
    {"GzipTypeByte",
     [] {
         Bytes bytes = Signed(TWO);
         bytes[0] = 2;
         return bytes;
     },
     DecodeResult::NOT_STORED},
    {"CutInTheHeader", [] { return Bytes{0, 0, 0}; }, DecodeResult::TRUNCATED},
    {"CutInTheEntries",
     [] {
         Bytes bytes = Signed(TWO);
         bytes.resize(100);
         return bytes;
     },
     DecodeResult::TRUNCATED},
    {"LengthPastTheEnd",
     [] {
         Bytes bytes = Signed(TWO);
         bytes[1] = 0x7F;
         return bytes;
     },
     DecodeResult::LENGTH_MISMATCH},
    {"SignatureCutShort",
     [] {
         Bytes bytes = Signed(TWO);
         bytes.resize(bytes.size() - 1);
         return bytes;
     },
     DecodeResult::LENGTH_MISMATCH},
    {"LengthShorterThanTheEntries",
     [] {
         Bytes bytes = Signed(TWO);
         bytes[1] = bytes[2] = bytes[3] = 0;
         bytes[4] = 100;
         return bytes;
     },
     DecodeResult::LENGTH_MISMATCH},
    {"ChangedVersion", [] { return Tampered(6 + 80 + 4 + 3); }, DecodeResult::DIGEST_MISMATCH},
    {"ChangedDigestOfAnEntry", [] { return Tampered(6 + 16 + 10); }, DecodeResult::DIGEST_MISMATCH},
    {"ChangedSignature", [] { return Tampered(6 + 160 + 40); }, DecodeResult::DIGEST_LENGTH},
    {"NoSignature", [] { return Container(SignedBytes(TWO), {}); }, DecodeResult::DIGEST_LENGTH},
    // An RSA result whose top byte is 0 has a 64-byte minimal form.
    {"BlockWithZeroFirstByte",
     [] {
         const Bytes signedBytes = SignedBytes(TWO);
         return Container(signedBytes, Key().Sign(DigestBlock(signedBytes, 0)));
     },
     DecodeResult::DIGEST_LENGTH},
    // s + n opens to the same block; only s < n is accepted.
    {"SignaturePlusModulus",
     [] {
         const Bytes signedBytes = SignedBytes(TWO);
         const Bytes signature = Key().Sign(DigestBlock(signedBytes));
         BIGNUM* pS = BN_bin2bn(signature.data(), int(signature.size()), nullptr);
         BN_add(pS, pS, Key().m_pN);
         Bytes bigger(size_t(BN_num_bytes(pS)));
         BN_bn2bin(pS, bigger.data());
         BN_free(pS);
         return Container(signedBytes, bigger);
     },
     DecodeResult::SIGNATURE_TOO_BIG},
    {"HugeSignature", [] { return Container(SignedBytes(TWO), Bytes(4000, 0xFF)); }, DecodeResult::SIGNATURE_TOO_BIG},
};

class Xr4MasterIndexRefuses : public Xr4MasterIndexTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Xr4MasterIndexRefuses, AndKeepsWhatWasHeld)
{
    Xr4MasterIndex index;
    ASSERT_EQ(Decode(Signed({{5, 6, 7, 8, 9}}), index), DecodeResult::OK);
    const RefusalCase& param = GetParam();
    const Bytes received = param.received();
    EXPECT_EQ(Decode(received, index, param.withKey ? &Xr4MasterIndexKey::GetDefault() : nullptr), param.expected);
    ASSERT_EQ(index.GetMaximumArchiveId(), 0);
    EXPECT_EQ(index.GetCrc(0), 5u);
    EXPECT_FALSE(s_warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Xr4MasterIndexRefuses, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Xr4MasterIndexTest, MismatchReportShowsBothDigests)
{
    Xr4MasterIndex index;
    EXPECT_EQ(Decode(Tampered(10), index), DecodeResult::DIGEST_MISMATCH);
    bool reported = false;
    for (const std::string& warning : s_warnings) {
        reported = reported || (warning.rfind("Digest does not match.  Expected { Packet", 0) == 0 &&
                                warning.find(", got { Packet") != std::string::npos);
    }
    EXPECT_TRUE(reported);
}

// The key setting: a bad text never becomes a key.
struct KeyCase {
    const char* name;
    std::string exponent;
    std::string modulus; // "fixture": the fixture's modulus
    bool accepted;
};

class Xr4MasterIndexKeyParse : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Xr4MasterIndexKeyParse, ChecksTheTexts)
{
    const KeyCase& param = GetParam();
    ASSERT_TRUE(Key().IsLoaded());
    Xr4MasterIndexKeySettings settings;
    settings.m_exponentHex = param.exponent.c_str();
    settings.m_modulusHex = param.modulus == "fixture" ? SigningKey::Hex(Key().m_pN).c_str() : param.modulus.c_str();
    Xr4MasterIndexKey key;
    vmk::string error;
    EXPECT_EQ(Xr4MasterIndexKey::Parse(settings, key, error), param.accepted) << error;
    EXPECT_EQ(error.empty(), param.accepted);
    if (param.accepted) {
        // The parsed key checks a master index signed with the fixture key.
        Xr4MasterIndex index;
        EXPECT_EQ(Xr4MasterIndex::Decode(&key, Signed(TWO), index), DecodeResult::OK);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Xr4MasterIndexKeyParse,
    ::testing::Values(KeyCase{"Fixture", "10001", "fixture", true},
                      KeyCase{"LowerCase", "10001", "ce136d40f557839683758dab7eac33182c2f4521a3b02d689eda8f3e9f2b6106"
                                                    "1875b9c4911996ac480e58085034b843cde3b03c2b2e44400f405374d866252a"
                                                    "d1e29498f0fce751b32e7156a20fa88aac2c7f1d9de89939850bf884f4b44690"
                                                    "ac499fbbb98bfe9a6dfb011830de29c401da4321b4505186564d1785779fc4db",
                                      true},
                      KeyCase{"EmptyModulus", "10001", "", false},
                      KeyCase{"NotHex", "10001", "xyz", false},
                      // 520 bits cannot hold a 65-byte block with a nonzero first byte.
                      KeyCase{"ModulusTooShort", "10001", "F" + std::string(128, '0') + "1", false},
                      KeyCase{"EvenModulus", "10001", "C" + std::string(254, '0') + "2", false},
                      KeyCase{"ModulusTooLong", "10001", "F" + std::string(1024, '0') + "1", false},
                      KeyCase{"EvenExponent", "10000", "fixture", false},
                      KeyCase{"ExponentOne", "1", "fixture", false},
                      KeyCase{"ExponentTooLong", "100000001", "fixture", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
