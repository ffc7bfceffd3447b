#include "tests/support/TestCertificateAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>

namespace zun::testing_support {

namespace {

constexpr long DAY_SECONDS = 24 * 60 * 60;

EVP_PKEY* MakeKey()
{
    return EVP_EC_gen("P-256");
}

bool AddExtension(X509* pCertificate, X509* pIssuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, pIssuer, pCertificate, nullptr, nullptr, 0);
    X509_EXTENSION* pExtension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (pExtension == nullptr) {
        return false;
    }
    const bool added = X509_add_ext(pCertificate, pExtension, -1) == 1;
    X509_EXTENSION_free(pExtension);
    return added;
}

// Subject, key, serial and validity; the caller adds extensions and signs.
X509* MakeCertificate(EVP_PKEY* pKey, const char* commonName, long serial)
{
    X509* pCertificate = X509_new();
    if (pCertificate == nullptr) {
        return nullptr;
    }
    X509_NAME* pName = X509_get_subject_name(pCertificate);
    const bool ok = X509_set_version(pCertificate, 2) == 1 &&
                    ASN1_INTEGER_set(X509_get_serialNumber(pCertificate), serial) == 1 &&
                    X509_gmtime_adj(X509_getm_notBefore(pCertificate), -DAY_SECONDS) != nullptr &&
                    X509_gmtime_adj(X509_getm_notAfter(pCertificate), 30 * DAY_SECONDS) != nullptr &&
                    X509_set_pubkey(pCertificate, pKey) == 1 &&
                    X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_ASC,
                                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1;
    if (!ok) {
        X509_free(pCertificate);
        return nullptr;
    }
    return pCertificate;
}

template <class WRITE>
bool WritePem(const std::string& path, WRITE write)
{
    FILE* pFile = fopen(path.c_str(), "w");
    if (pFile == nullptr) {
        return false;
    }
    const bool ok = write(pFile);
    return fclose(pFile) == 0 && ok;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority()
{
    EVP_PKEY* pKey = MakeKey();
    if (pKey == nullptr) {
        return;
    }
    X509* pCertificate = MakeCertificate(pKey, "Quorl Test CA", 1);
    const bool ok = pCertificate != nullptr && X509_set_issuer_name(pCertificate, X509_get_subject_name(pCertificate)) == 1 &&
                    AddExtension(pCertificate, pCertificate, NID_basic_constraints, "critical,CA:TRUE") &&
                    AddExtension(pCertificate, pCertificate, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                    AddExtension(pCertificate, pCertificate, NID_subject_key_identifier, "hash") &&
                    X509_sign(pCertificate, pKey, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(pCertificate);
        EVP_PKEY_free(pKey);
        return;
    }
    m_pKey = pKey;
    m_pCertificate = pCertificate;
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free(static_cast<X509*>(m_pCertificate));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_pKey));
}

bool TestCertificateAuthority::WriteCertificate(const std::string& path) const
{
    return IsValid() &&
           WritePem(path, [&](FILE* pFile) { return PEM_write_X509(pFile, static_cast<X509*>(m_pCertificate)) == 1; });
}

bool TestCertificateAuthority::IssueServerCertificate(const std::string& alternativeNames,
                                                      const std::string& certificatePath,
                                                      const std::string& keyPath) const
{
    if (!IsValid()) {
        return false;
    }
    static std::atomic<long> s_serial{100};
    X509* pIssuer = static_cast<X509*>(m_pCertificate);
    EVP_PKEY* pKey = MakeKey();
    if (pKey == nullptr) {
        return false;
    }
    X509* pCertificate = MakeCertificate(pKey, "Quorl test server", ++s_serial);
    const bool ok = pCertificate != nullptr && X509_set_issuer_name(pCertificate, X509_get_subject_name(pIssuer)) == 1 &&
                    AddExtension(pCertificate, pIssuer, NID_basic_constraints, "CA:FALSE") &&
                    AddExtension(pCertificate, pIssuer, NID_key_usage, "critical,digitalSignature") &&
                    AddExtension(pCertificate, pIssuer, NID_ext_key_usage, "serverAuth") &&
                    AddExtension(pCertificate, pIssuer, NID_subject_alt_name, alternativeNames.c_str()) &&
                    X509_sign(pCertificate, static_cast<EVP_PKEY*>(m_pKey), EVP_sha256()) > 0 &&
                    WritePem(certificatePath, [&](FILE* pFile) { return PEM_write_X509(pFile, pCertificate) == 1; }) &&
                    WritePem(keyPath, [&](FILE* pFile) {
                        return PEM_write_PrivateKey(pFile, pKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
                    });
    X509_free(pCertificate);
    EVP_PKEY_free(pKey);
    return ok;
}

} // namespace zun::testing_support
