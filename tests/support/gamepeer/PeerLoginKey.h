#pragma once
// The private half of the login key (tests/fixtures/login-key-private.pem),
// through OpenSSL: opens the RSA-encrypted inner block of a login message.

#include <cstddef>
#include <cstdint>
#include <vector>

struct bignum_st;
struct evp_pkey_st;

namespace zun::test {

class PeerLoginKey {
public:
    // Loads the fixture; IsLoaded says whether that worked.
    PeerLoginKey();
    ~PeerLoginKey();
    PeerLoginKey(const PeerLoginKey&) = delete;
    PeerLoginKey& operator=(const PeerLoginKey&) = delete;

    bool IsLoaded() const { return m_pD != nullptr; }
    // m = c^d mod n of the big-endian cipher bytes, as big-endian bytes
    // without leading zeros; empty when c is not below the modulus.
    std::vector<uint8_t> Open(const uint8_t* pCipher, size_t length) const;
    // c = m^e mod n, for tests of the peer itself.
    std::vector<uint8_t> Seal(const std::vector<uint8_t>& plain) const;

private:
    evp_pkey_st* m_pKey = nullptr;
    bignum_st* m_pN = nullptr;
    bignum_st* m_pE = nullptr;
    bignum_st* m_pD = nullptr;
};

} // namespace zun::test
