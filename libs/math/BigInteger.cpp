#include "libs/math/BigInteger.h"

#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <cctype>
#include <utility>

namespace zun {

namespace {

// The library only fails on allocation (or on arguments our code never
// passes); carrying on with a half-made number would be worse than stopping.
void Check(mp_err result, const char* what)
{
    if (result != MP_OKAY) [[unlikely]] {
        ZUN_FAIL("BigInteger::%s failed: %s", what, mp_error_to_string(result));
    }
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'z') {
        return lower - 'a' + 10;
    }
    return 99;
}

} // namespace

BigInteger::BigInteger()
{
    Check(mp_init(&m_value), "Init");
}

BigInteger::BigInteger(const BigInteger& other)
{
    Check(mp_init_copy(&m_value, &other.m_value), "Copy");
}

BigInteger::BigInteger(BigInteger&& other) noexcept : BigInteger()
{
    mp_exch(&m_value, &other.m_value);
}

BigInteger& BigInteger::operator=(const BigInteger& other)
{
    if (this != &other) {
        Check(mp_copy(&other.m_value, &m_value), "Copy");
    }
    return *this;
}

BigInteger& BigInteger::operator=(BigInteger&& other) noexcept
{
    mp_exch(&m_value, &other.m_value);
    return *this;
}

BigInteger::~BigInteger()
{
    mp_clear(&m_value);
}

bool BigInteger::SetFromString(std::string_view text, int radix)
{
    if (radix < 2 || radix > 36 || text.empty()) {
        return false;
    }
    for (char c : text) {
        if (DigitValue(c) >= radix) {
            return false;
        }
    }
    // The library wants a terminated text.
    char stackBuffer[520];
    char* pText = stackBuffer;
    vmk::string heapText;
    if (text.size() >= sizeof(stackBuffer)) {
        heapText.assign(text);
        pText = heapText.data();
    } else {
        text.copy(stackBuffer, text.size());
        stackBuffer[text.size()] = '\0';
    }
    mp_int parsed;
    Check(mp_init(&parsed), "Init");
    const mp_err result = mp_read_radix(&parsed, pText, radix);
    if (result == MP_OKAY) {
        mp_exch(&parsed, &m_value);
    }
    mp_clear(&parsed);
    Check(result, "SetFromString");
    return true;
}

void BigInteger::SetFromBytes(const uint8_t* pBytes, size_t count)
{
    Check(mp_from_ubin(&m_value, pBytes, count), "SetFromBytes");
}

void BigInteger::SetFromUInt(uint32_t value)
{
    mp_set_u32(&m_value, value);
}

int BigInteger::GetByteSize() const
{
    return static_cast<int>(mp_ubin_size(&m_value));
}

int BigInteger::GetBitCount() const
{
    return mp_count_bits(&m_value);
}

bool BigInteger::IsZero() const
{
    return mp_iszero(&m_value);
}

bool BigInteger::IsOdd() const
{
    return mp_isodd(&m_value);
}

size_t BigInteger::ToBytes(uint8_t* pOut, size_t capacity) const
{
    ZUN_ASSERT(capacity >= mp_ubin_size(&m_value));
    size_t written = 0;
    Check(mp_to_ubin(&m_value, pOut, capacity, &written), "ToBytes");
    return written;
}

int BigInteger::Compare(const BigInteger& other) const
{
    return mp_cmp(&m_value, &other.m_value);
}

void BigInteger::PowMod(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus,
                        BigInteger& result)
{
    if (!TryPowMod(base, exponent, modulus, result)) {
        ZUN_FAIL("BigInteger::PowMod failed");
    }
}

bool BigInteger::TryPowMod(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus,
                           BigInteger& result)
{
    return mp_exptmod(&base.m_value, &exponent.m_value, &modulus.m_value, &result.m_value) == MP_OKAY;
}

} // namespace zun
