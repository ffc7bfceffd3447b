#pragma once
// The RSA public key that opens the signature block of the engine master
// index. It is a setting: the defaults are the public half of the project's
// own 1024-bit key (the private half exists only as a test fixture, for
// signing master indexes in tests and test servers). A provider is always
// given a key; a master index is never accepted without one.

#include "libs/math/BigInteger.h"
#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun {

struct Xr4MasterIndexKeySettings {
    static constexpr std::string_view DEFAULT_EXPONENT = "10001";
    static const std::string_view DEFAULT_MODULUS;

    // Hexadecimal texts.
    vmk::string m_exponentHex{DEFAULT_EXPONENT};
    vmk::string m_modulusHex{DEFAULT_MODULUS};
};

class Xr4MasterIndexKey {
public:
    // The opened block is 65 bytes with a nonzero first byte (520 bits), so
    // the modulus must be longer than that.
    static constexpr int MIN_MODULUS_BITS = 521;
    static constexpr int MAX_MODULUS_BITS = 4096;
    static constexpr size_t MAX_EXPONENT_DIGITS = 8;

    // Checks the texts (hexadecimal digits only; an odd modulus of
    // MIN_MODULUS_BITS to MAX_MODULUS_BITS bits; an odd exponent above 1 of at
    // most 8 digits) and fills `key`. On failure `key` is unchanged and
    // `error` says what is wrong.
    static bool Parse(const Xr4MasterIndexKeySettings& settings, Xr4MasterIndexKey& key, vmk::string& error);

    // The key of the default settings.
    static const Xr4MasterIndexKey& GetDefault();

    const BigInteger& GetExponent() const { return m_exponent; }
    const BigInteger& GetModulus() const { return m_modulus; }

private:
    BigInteger m_exponent;
    BigInteger m_modulus;
};

} // namespace zun
