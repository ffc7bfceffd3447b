#pragma once
// The RSA public key with which the login flow encrypts its login block.
// It is a setting: the defaults below are the public half of the project's
// own 1024-bit key (the private half exists only as a test fixture of the
// test game server). A key given at start is validated before use; a bad one
// is a start-up error, never a failed check.

#include "libs/math/BigInteger.h"
#include "libs/vmk/Containers.h"

#include <cstddef>
#include <string_view>

namespace zun::tidemark {

struct LoginKeySettings {
    static constexpr std::string_view DEFAULT_EXPONENT = "10001";
    static const std::string_view DEFAULT_MODULUS;

    // Hexadecimal texts.
    vmk::string m_exponentHex{DEFAULT_EXPONENT};
    vmk::string m_modulusHex{DEFAULT_MODULUS};
};

class LoginKey {
public:
    static constexpr int MODULUS_BITS = 1024;
    static constexpr size_t MODULUS_DIGITS = MODULUS_BITS / 4;
    static constexpr size_t MAX_EXPONENT_DIGITS = 8;

    // Checks the texts (hexadecimal digits only; a modulus of exactly 1024
    // bits that is odd; an odd exponent above 1 of at most 8 digits) and
    // installs the key. On failure the key in use stays as it was and
    // `error` says what is wrong, for the start-up error.
    static bool Apply(const LoginKeySettings& settings, vmk::string& error);

    // The key in use; the defaults until Apply installs another.
    static const BigInteger& GetExponent();
    static const BigInteger& GetModulus();
};

} // namespace zun::tidemark
