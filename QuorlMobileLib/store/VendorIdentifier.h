#pragma once
// The device's identifier for this application's vendor, which the billing
// initiate call sends as the purchase's fund source. This platform has no
// such identifier, so it is a per-install random UUID (version 4, lower-case
// text) kept in the keychain: the same for every run until the keychain is
// emptied. None when no random bytes can be had. Main thread.

#include "libs/vmk/Containers.h"

#include <optional>
#include <string_view>

namespace zun {

namespace platform {
class Keychain;
}

class VendorIdentifier {
public:
    static constexpr std::string_view KEYCHAIN_KEY = "identifier-for-vendor";

    static std::optional<vmk::string> Get();
    static std::optional<vmk::string> Get(platform::Keychain& keychain);
};

} // namespace zun
