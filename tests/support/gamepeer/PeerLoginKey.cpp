#include "tests/support/gamepeer/PeerLoginKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

namespace zun::test {

namespace {

std::vector<uint8_t> PeerModExp(const uint8_t* pInput, size_t length, const BIGNUM* pExponent, const BIGNUM* pModulus)
{
    BIGNUM* pValue = BN_bin2bn(pInput, static_cast<int>(length), nullptr);
    BIGNUM* pResult = BN_new();
    BN_CTX* pContext = BN_CTX_new();
    std::vector<uint8_t> bytes;
    if (pValue != nullptr && BN_cmp(pValue, pModulus) < 0 &&
        BN_mod_exp(pResult, pValue, pExponent, pModulus, pContext) == 1) {
        bytes.resize(static_cast<size_t>(BN_num_bytes(pResult)));
        BN_bn2bin(pResult, bytes.data());
    }
    BN_CTX_free(pContext);
    BN_free(pResult);
    BN_free(pValue);
    return bytes;
}

} // namespace

PeerLoginKey::PeerLoginKey()
{
    FILE* pFile = fopen(QUORL_FIXTURES_DIR "/login-key-private.pem", "r");
    if (pFile == nullptr) {
        return;
    }
    m_pKey = PEM_read_PrivateKey(pFile, nullptr, nullptr, nullptr);
    fclose(pFile);
    if (m_pKey == nullptr || EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_N, &m_pN) != 1 ||
        EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_E, &m_pE) != 1 ||
        EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_D, &m_pD) != 1) {
        BN_free(m_pD);
        m_pD = nullptr;
    }
}

PeerLoginKey::~PeerLoginKey()
{
    BN_free(m_pD);
    BN_free(m_pE);
    BN_free(m_pN);
    EVP_PKEY_free(m_pKey);
}

std::vector<uint8_t> PeerLoginKey::Open(const uint8_t* pCipher, size_t length) const
{
    return IsLoaded() ? PeerModExp(pCipher, length, m_pD, m_pN) : std::vector<uint8_t>{};
}

std::vector<uint8_t> PeerLoginKey::Seal(const std::vector<uint8_t>& plain) const
{
    return IsLoaded() ? PeerModExp(plain.data(), plain.size(), m_pE, m_pN) : std::vector<uint8_t>{};
}

} // namespace zun::test
