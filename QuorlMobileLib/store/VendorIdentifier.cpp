#include "QuorlMobileLib/store/VendorIdentifier.h"

#include "libs/hal/securerandom/SystemRandom.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/security/keychain/Keychain.h"

#include <cstdint>
#include <cstdio>

namespace zun {

namespace {

bool IsUuidText(const vmk::vector<uint8_t>& data)
{
    if (data.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = static_cast<char>(data[i]);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<vmk::string> VendorIdentifier::Get()
{
    return Get(platform::Keychain::Default());
}

std::optional<vmk::string> VendorIdentifier::Get(platform::Keychain& keychain)
{
    const std::optional<vmk::vector<uint8_t>> stored =
        keychain.CopyGenericPassword(platform::GetBundleIdentifier(), KEYCHAIN_KEY);
    if (stored && IsUuidText(*stored)) {
        return vmk::string(reinterpret_cast<const char*>(stored->data()), stored->size());
    }
    uint8_t bytes[16];
    int error = 0;
    if (!ReadSystemRandom(bytes, sizeof(bytes), &error)) {
        return std::nullopt;
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    keychain.SetGenericPassword(platform::GetBundleIdentifier(), KEYCHAIN_KEY, reinterpret_cast<const uint8_t*>(text),
                                36, platform::KeychainAccessibility::AFTER_FIRST_UNLOCK);
    return vmk::string(text, 36);
}

} // namespace zun
