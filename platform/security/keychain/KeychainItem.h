#pragma once
// One generic-password item of the keychain stand-in.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::platform {

// When the item may be read; the platform's classes. This platform has no
// device lock, so they are kept and reported but restrict nothing.
enum class KeychainAccessibility : uint8_t {
    WHEN_UNLOCKED = 0,
    AFTER_FIRST_UNLOCK = 1,
    WHEN_UNLOCKED_THIS_DEVICE_ONLY = 2,
    AFTER_FIRST_UNLOCK_THIS_DEVICE_ONLY = 3,
};
constexpr uint8_t KEYCHAIN_ACCESSIBILITY_COUNT = 4;

struct KeychainItem {
    vmk::string m_service;
    vmk::string m_account;
    KeychainAccessibility m_accessibility = KeychainAccessibility::WHEN_UNLOCKED;
    vmk::vector<uint8_t> m_data;
};

} // namespace zun::platform
