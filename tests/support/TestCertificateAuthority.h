#pragma once
// A certificate authority made when a test runs (P-256 keys, valid from a
// day ago for a month), so no private key is kept in the repository and no
// certificate expires under the tests. It issues server certificates for the
// loopback HTTPS server.

#include <string>

namespace zun::testing_support {

class TestCertificateAuthority {
public:
    TestCertificateAuthority();
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    bool IsValid() const { return m_pKey != nullptr && m_pCertificate != nullptr; }

    // Writes the authority's certificate as PEM (the bundle a client trusts).
    bool WriteCertificate(const std::string& path) const;
    // Issues a server certificate with these subject alternative names
    // (OpenSSL's form, e.g. "IP:127.0.0.1,DNS:localhost") and writes it and
    // its key as PEM.
    bool IssueServerCertificate(const std::string& alternativeNames, const std::string& certificatePath,
                                const std::string& keyPath) const;

private:
    void* m_pKey = nullptr;         // EVP_PKEY
    void* m_pCertificate = nullptr; // X509
};

} // namespace zun::testing_support
