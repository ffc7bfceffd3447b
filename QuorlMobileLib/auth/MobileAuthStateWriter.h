#pragma once
// Keeps the token record in the keychain: one generic-password item of the
// account "auth-user-accesstoken" and the application's bundle identifier
// as its service, readable after the first unlock, holding the record's
// pretty-printed JSON. Saving replaces the item whole; a failed write leaves
// the previous item. Loading gives the empty record when there is no item or
// it is not a JSON object. Neither reports failures. Main thread.

#include "QuorlMobileLib/auth/MobileAuthState.h"

#include <string_view>

namespace zun {

namespace platform {
class Keychain;
}

class MobileAuthStateWriter {
public:
    static constexpr std::string_view KEYCHAIN_KEY = "auth-user-accesstoken";

    // The process's keychain unless another is given.
    MobileAuthStateWriter();
    explicit MobileAuthStateWriter(platform::Keychain& keychain) : m_keychain(keychain) {}

    void saveAuthState(const MobileAuthState& state);
    MobileAuthState loadAuthState() const;
    void didChangeState(const MobileAuthState& state) { saveAuthState(state); }

    // The record a stored text gives (the load without the keychain).
    static MobileAuthState StateFromStoredText(const uint8_t* pData, size_t size);

private:
    platform::Keychain& m_keychain;
};

} // namespace zun
