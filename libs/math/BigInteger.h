#pragma once
// A non-negative big integer over LibTomMath, with what the RSA block and the
// login key need: text and byte import, byte export and modular power.

#include <tommath.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zun {

class BigInteger {
public:
    BigInteger();
    BigInteger(const BigInteger& other);
    BigInteger(BigInteger&& other) noexcept;
    BigInteger& operator=(const BigInteger& other);
    BigInteger& operator=(BigInteger&& other) noexcept;
    ~BigInteger();

    // Digits of the radix (2 to 36, either case), nothing else; an optional
    // leading '-' is refused. On false the value is unchanged.
    bool SetFromString(std::string_view text, int radix);
    // Unsigned big-endian bytes.
    void SetFromBytes(const uint8_t* pBytes, size_t count);
    void SetFromUInt(uint32_t value);

    // Bytes of the minimal unsigned big-endian form (0 for zero).
    int GetByteSize() const;
    int GetBitCount() const;
    bool IsZero() const;
    bool IsOdd() const;
    // Writes the minimal big-endian form; `capacity` must hold GetByteSize()
    // bytes. Returns the count written.
    size_t ToBytes(uint8_t* pOut, size_t capacity) const;

    int Compare(const BigInteger& other) const;
    bool operator==(const BigInteger& other) const { return Compare(other) == 0; }

    // result = base^exponent mod modulus; a failure of the library is fatal.
    static void PowMod(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus,
                       BigInteger& result);
    // The same, false when the library fails (a zero modulus, no memory):
    // for callers that can give up on one operation instead of the process.
    static bool TryPowMod(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus,
                          BigInteger& result);

private:
    mp_int m_value;
};

} // namespace zun
