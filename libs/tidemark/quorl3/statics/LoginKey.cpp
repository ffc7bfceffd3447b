#include "libs/tidemark/quorl3/statics/LoginKey.h"

#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallString.h"

#include <utility>

namespace zun::tidemark {

const std::string_view LoginKeySettings::DEFAULT_MODULUS =
    "C2DCFBD39C96ABDD344E77D112C2D408BE50087C82DFAB283CA3F8F79D7B1C35"
    "80EC41801E2CB99F78F6E5719511690E013FC7723168367254C8070AF0EAB171"
    "B5DD6433C3ACEA6F817142231769523F42DB9FACB89D5765869B3C52CEF9EF81"
    "6FD6B6E183925BC64E349F146935133AE9BCC72A3DDAA80144DAE7C50C3EC7FD";

namespace {

struct Key {
    Key()
    {
        vmk::string error;
        const bool parsed = Parse(LoginKeySettings(), m_exponent, m_modulus, error);
        // Our own constants: a failure here is a broken build, not bad input.
        ZUN_ASSERT(parsed);
    }

    static bool IsHex(std::string_view text)
    {
        for (char c : text) {
            const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!digit) {
                return false;
            }
        }
        return true;
    }

    static bool Fail(vmk::string& error, const char* what)
    {
        error = what;
        return false;
    }

    static bool Parse(const LoginKeySettings& settings, BigInteger& exponent, BigInteger& modulus, vmk::string& error)
    {
        const std::string_view modulusHex = settings.m_modulusHex;
        const std::string_view exponentHex = settings.m_exponentHex;
        if (modulusHex.size() != LoginKey::MODULUS_DIGITS) {
            vmk::SmallString<160> text;
            text.AppendFormat("login key modulus must be %zu hexadecimal digits (a %d-bit number), not %zu characters",
                              LoginKey::MODULUS_DIGITS, LoginKey::MODULUS_BITS, modulusHex.size());
            error.assign(text.view());
            return false;
        }
        if (!IsHex(modulusHex)) {
            return Fail(error, "login key modulus holds a character that is not a hexadecimal digit");
        }
        if (exponentHex.empty() || exponentHex.size() > LoginKey::MAX_EXPONENT_DIGITS || !IsHex(exponentHex)) {
            return Fail(error, "login key exponent must be 1 to 8 hexadecimal digits");
        }
        BigInteger parsedModulus;
        BigInteger parsedExponent;
        if (!parsedModulus.SetFromString(modulusHex, 16) || !parsedExponent.SetFromString(exponentHex, 16)) {
            return Fail(error, "login key does not parse as hexadecimal numbers");
        }
        if (parsedModulus.GetBitCount() != LoginKey::MODULUS_BITS) {
            return Fail(error, "login key modulus must have exactly 1024 bits (its first digit 8 or above)");
        }
        if (!parsedModulus.IsOdd()) {
            return Fail(error, "login key modulus must be odd");
        }
        if (!parsedExponent.IsOdd() || parsedExponent.GetBitCount() < 2) {
            return Fail(error, "login key exponent must be odd and above 1");
        }
        modulus = std::move(parsedModulus);
        exponent = std::move(parsedExponent);
        return true;
    }

    BigInteger m_exponent;
    BigInteger m_modulus;
};

Key& GetKey()
{
    static Key s_key;
    return s_key;
}

// Parsed during static initialisation, as the rest of the client's statics.
[[maybe_unused]] const bool g_keyParsed = (GetKey(), true);

} // namespace

bool LoginKey::Apply(const LoginKeySettings& settings, vmk::string& error)
{
    Key& key = GetKey();
    return Key::Parse(settings, key.m_exponent, key.m_modulus, error);
}

const BigInteger& LoginKey::GetExponent()
{
    return GetKey().m_exponent;
}

const BigInteger& LoginKey::GetModulus()
{
    return GetKey().m_modulus;
}

} // namespace zun::tidemark
