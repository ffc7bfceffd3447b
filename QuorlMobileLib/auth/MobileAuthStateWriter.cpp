#include "QuorlMobileLib/auth/MobileAuthStateWriter.h"

#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/security/keychain/Keychain.h"

namespace zun {

MobileAuthStateWriter::MobileAuthStateWriter() : m_keychain(platform::Keychain::Default()) {}

void MobileAuthStateWriter::saveAuthState(const MobileAuthState& state)
{
    vmk::string text = MobileJson::WritePretty(state.toDictionary());
    m_keychain.SetGenericPassword(platform::GetBundleIdentifier(), KEYCHAIN_KEY,
                                  reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                  platform::KeychainAccessibility::AFTER_FIRST_UNLOCK);
    SecretText::Wipe(text);
}

MobileAuthState MobileAuthStateWriter::loadAuthState() const
{
    std::optional<vmk::vector<uint8_t>> data = m_keychain.CopyGenericPassword(platform::GetBundleIdentifier(),
                                                                             KEYCHAIN_KEY);
    if (!data) {
        return MobileAuthState();
    }
    MobileAuthState state = StateFromStoredText(data->data(), data->size());
    volatile uint8_t* pBytes = data->data();
    for (size_t i = 0; i < data->size(); ++i) {
        pBytes[i] = 0;
    }
    return state;
}

MobileAuthState MobileAuthStateWriter::StateFromStoredText(const uint8_t* pData, size_t size)
{
    Json::Value document;
    if (!MobileJson::Parse(pData, size, document) || !document.isObject()) {
        return MobileAuthState();
    }
    return MobileAuthState::initWithDictionary(document);
}

} // namespace zun
