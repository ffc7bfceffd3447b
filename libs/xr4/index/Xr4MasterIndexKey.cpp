#include "libs/xr4/index/Xr4MasterIndexKey.h"

#include "libs/vmk/Assert.h"

#include <utility>

namespace zun {

const std::string_view Xr4MasterIndexKeySettings::DEFAULT_MODULUS =
    "CE136D40F557839683758DAB7EAC33182C2F4521A3B02D689EDA8F3E9F2B6106"
    "1875B9C4911996AC480E58085034B843CDE3B03C2B2E44400F405374D866252A"
    "D1E29498F0FCE751B32E7156A20FA88AAC2C7F1D9DE89939850BF884F4B44690"
    "AC499FBBB98BFE9A6DFB011830DE29C401DA4321B4505186564D1785779FC4DB";

namespace {

bool IsHex(std::string_view text)
{
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) {
            return false;
        }
    }
    return !text.empty();
}

bool Fail(vmk::string& error, const char* what)
{
    error = what;
    return false;
}

} // namespace

bool Xr4MasterIndexKey::Parse(const Xr4MasterIndexKeySettings& settings, Xr4MasterIndexKey& key, vmk::string& error)
{
    const std::string_view modulusHex = settings.m_modulusHex;
    const std::string_view exponentHex = settings.m_exponentHex;
    // Digits beyond what the largest modulus needs are refused before they
    // are converted.
    if (!IsHex(modulusHex) || modulusHex.size() > MAX_MODULUS_BITS / 4 + 8) {
        return Fail(error, "master index key modulus must be hexadecimal digits of at most 4096 bits");
    }
    if (exponentHex.size() > MAX_EXPONENT_DIGITS || !IsHex(exponentHex)) {
        return Fail(error, "master index key exponent must be 1 to 8 hexadecimal digits");
    }
    BigInteger modulus;
    BigInteger exponent;
    if (!modulus.SetFromString(modulusHex, 16) || !exponent.SetFromString(exponentHex, 16)) {
        return Fail(error, "master index key does not parse as hexadecimal numbers");
    }
    if (modulus.GetBitCount() < MIN_MODULUS_BITS || modulus.GetBitCount() > MAX_MODULUS_BITS) {
        return Fail(error, "master index key modulus must have 521 to 4096 bits");
    }
    if (!modulus.IsOdd()) {
        return Fail(error, "master index key modulus must be odd");
    }
    if (!exponent.IsOdd() || exponent.GetBitCount() < 2) {
        return Fail(error, "master index key exponent must be odd and above 1");
    }
    key.m_modulus = std::move(modulus);
    key.m_exponent = std::move(exponent);
    return true;
}

const Xr4MasterIndexKey& Xr4MasterIndexKey::GetDefault()
{
    static const Xr4MasterIndexKey s_key = [] {
        Xr4MasterIndexKey key;
        vmk::string error;
        const bool parsed = Parse(Xr4MasterIndexKeySettings(), key, error);
        // Our own constants: a failure here is a broken build, not bad input.
        ZUN_ASSERT(parsed);
        return key;
    }();
    return s_key;
}

} // namespace zun
