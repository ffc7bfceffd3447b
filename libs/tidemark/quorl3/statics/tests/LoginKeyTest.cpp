#include "libs/tidemark/quorl3/statics/LoginKey.h"

#include "libs/bytepacking/Packet.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using zun::BigInteger;
using zun::tidemark::LoginKey;
using zun::tidemark::LoginKeySettings;

// The test game server's private key, whose public half is the default.
class FixtureKey {
public:
    FixtureKey()
    {
        FILE* pFile = fopen(QUORL_FIXTURES_DIR "/login-key-private.pem", "r");
        if (pFile == nullptr) {
            return;
        }
        m_pKey = PEM_read_PrivateKey(pFile, nullptr, nullptr, nullptr);
        fclose(pFile);
    }
    ~FixtureKey()
    {
        EVP_PKEY_free(m_pKey);
        BN_free(m_pN);
        BN_free(m_pE);
        BN_free(m_pD);
    }
    bool Load()
    {
        return m_pKey != nullptr && EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_N, &m_pN) == 1 &&
               EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_E, &m_pE) == 1 &&
               EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_D, &m_pD) == 1;
    }
    static BigInteger ToBigInteger(const BIGNUM* value)
    {
        char* pHex = BN_bn2hex(value);
        BigInteger result;
        EXPECT_TRUE(result.SetFromString(pHex, 16));
        OPENSSL_free(pHex);
        return result;
    }

    EVP_PKEY* m_pKey = nullptr;
    BIGNUM* m_pN = nullptr;
    BIGNUM* m_pE = nullptr;
    BIGNUM* m_pD = nullptr;
};

TEST(LoginKey, DefaultIsThePublicHalfOfTheTestServersKey)
{
    FixtureKey fixture;
    ASSERT_TRUE(fixture.Load()) << "tests/fixtures/login-key-private.pem";
    EXPECT_EQ(LoginKey::GetModulus(), FixtureKey::ToBigInteger(fixture.m_pN));
    EXPECT_EQ(LoginKey::GetExponent(), FixtureKey::ToBigInteger(fixture.m_pE));
    EXPECT_EQ(LoginKey::GetModulus().GetBitCount(), 1024);

    // A login block encrypted with the default key opens with the private one.
    zun::Packet block(200);
    block.PutUInt8(10);
    block.PutInt64(0x0123456789ABCDEF);
    block.PutString("secret", false);
    const std::vector<uint8_t> plain(block.GetData(), block.GetData() + block.GetPos());
    block.RsaEncryptWithZeroByte(LoginKey::GetExponent(), LoginKey::GetModulus());
    block.SetPos(0);
    const uint32_t length = block.GetUInt16() - 1;
    ASSERT_EQ(block.GetUInt8(), 0);

    BN_CTX* pContext = BN_CTX_new();
    BIGNUM* pCipher = BN_bin2bn(block.GetData() + 3, static_cast<int>(length), nullptr);
    BIGNUM* pPlain = BN_new();
    ASSERT_EQ(BN_mod_exp(pPlain, pCipher, fixture.m_pD, fixture.m_pN, pContext), 1);
    std::vector<uint8_t> opened(static_cast<size_t>(BN_num_bytes(pPlain)));
    BN_bn2bin(pPlain, opened.data());
    EXPECT_EQ(opened, plain);
    BN_free(pPlain);
    BN_free(pCipher);
    BN_CTX_free(pContext);
}

struct BadKeyCase {
    const char* name;
    std::string modulus;
    std::string exponent;
    const char* error;
};

std::string WithDigit(std::string text, size_t index, char digit)
{
    text[index] = digit;
    return text;
}

TEST(LoginKey, BadSettingsAreRefusedWithAClearErrorAndKeepTheKey)
{
    const std::string good(LoginKeySettings::DEFAULT_MODULUS);
    const BigInteger before = LoginKey::GetModulus();
    const BadKeyCase cases[] = {
        {"short", good.substr(1), "10001", "must be 256 hexadecimal digits"},
        {"long", good + "1", "10001", "must be 256 hexadecimal digits"},
        {"empty", "", "10001", "must be 256 hexadecimal digits"},
        {"not hex", WithDigit(good, 100, 'g'), "10001", "not a hexadecimal digit"},
        {"space", WithDigit(good, 0, ' '), "10001", "not a hexadecimal digit"},
        {"top bit clear", WithDigit(good, 0, '7'), "10001", "exactly 1024 bits"},
        {"even", WithDigit(good, 255, 'A'), "10001", "must be odd"},
        {"exponent empty", good, "", "exponent must be 1 to 8"},
        {"exponent not hex", good, "1000x", "exponent must be 1 to 8"},
        {"exponent too long", good, "100000001", "exponent must be 1 to 8"},
        {"exponent even", good, "10000", "exponent must be odd"},
        {"exponent one", good, "1", "exponent must be odd and above 1"},
    };
    for (const BadKeyCase& c : cases) {
        LoginKeySettings settings;
        settings.m_modulusHex = c.modulus;
        settings.m_exponentHex = c.exponent;
        vmk::string error;
        EXPECT_FALSE(LoginKey::Apply(settings, error)) << c.name;
        EXPECT_NE(std::string(error).find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(LoginKey::GetModulus(), before) << c.name;
    }
}

TEST(LoginKey, AnotherValidKeyIsInstalled)
{
    LoginKeySettings settings;
    std::string modulus(LoginKeySettings::DEFAULT_MODULUS);
    modulus[10] = modulus[10] == 'F' ? 'E' : 'F';
    settings.m_modulusHex = modulus;
    settings.m_exponentHex = "3";
    vmk::string error;
    ASSERT_TRUE(LoginKey::Apply(settings, error)) << error;
    BigInteger expected;
    ASSERT_TRUE(expected.SetFromString(modulus, 16));
    EXPECT_EQ(LoginKey::GetModulus(), expected);
    BigInteger three;
    three.SetFromUInt(3);
    EXPECT_EQ(LoginKey::GetExponent(), three);

    // Lower-case digits are accepted as well, and the defaults go back in.
    ASSERT_TRUE(LoginKey::Apply(LoginKeySettings(), error));
    std::string lower(LoginKeySettings::DEFAULT_MODULUS);
    for (char& c : lower) {
        c = static_cast<char>(tolower(c));
    }
    settings.m_modulusHex = lower;
    settings.m_exponentHex = "10001";
    EXPECT_TRUE(LoginKey::Apply(settings, error));
    FixtureKey fixture;
    ASSERT_TRUE(fixture.Load());
    EXPECT_EQ(LoginKey::GetModulus(), FixtureKey::ToBigInteger(fixture.m_pN));
}

} // namespace
