#pragma once
// The client's login manager (`Client::m_loginManager`): how the next login
// authenticates (the method code), the credential text that goes with it, a
// hash of the login name, and the sign-in library wrapper (may be none). The
// title screen sets the method when the player starts a login; the login
// sequence asks whether a one-time login token comes first and lets it write
// its part of the login block; login completion resets it. Logic thread.
//
// The credential text is a secret: it is wiped whenever it is replaced or
// emptied (Reset, SetCredentials, StartTokenLogin, SignOut) and on
// destruction, and it is never logged.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class AuthLibWrapper;

// The login name's canonical form: letters in lower case, digits kept, any
// other character "_", at most the first 12 characters read, trailing "_"
// dropped (an all-"_" name becomes empty).
vmk::string NormaliseLoginName(std::string_view name);

class AccountLogin {
public:
    static constexpr int32_t METHOD_NONE = -1;
    static constexpr int32_t METHOD_CREDENTIALS = 0;
    static constexpr int32_t METHOD_TOKEN = 2;
    static constexpr int32_t METHOD_NOTHING = 3;
    static constexpr int32_t METHOD_CREDENTIALS_ONE_TIME = 5;
    static constexpr int32_t METHOD_CREDENTIALS_CHECKED = 6;
    // Login with the sign-in wrapper's token (a provider sign-in).
    static constexpr int32_t METHOD_WRAPPER_TOKEN = 7;
    // The account hash a provider sign-in stores: no typed name behind it.
    static constexpr int32_t WRAPPER_ACCOUNT_HASH = -1000;
    static constexpr int32_t METHOD_LAST = 8;

    explicit AccountLogin(AuthLibWrapper* pWrapper = nullptr) : m_pWrapper(pWrapper) {}
    ~AccountLogin();
    AccountLogin(const AccountLogin&) = delete;
    AccountLogin& operator=(const AccountLogin&) = delete;

    // Method code 5 to 8: a one-time login token is fetched before the
    // login block is sent.
    bool IsOneTimeLoginTokenRequested() const;
    bool IsTokenLogin() const { return m_methodCode == METHOD_TOKEN; }
    // The wrapper's answer; false without a wrapper.
    bool IsAuthenticated() const;
    int32_t GetLoginNameHash() const { return m_loginNameHash; }
    int32_t GetMethodCode() const { return m_methodCode; }
    AuthLibWrapper* GetWrapper() const { return m_pWrapper; }
    void SetWrapper(AuthLibWrapper* pWrapper) { m_pWrapper = pWrapper; }

    // A credential login: the text and the method code (0, 5 or 6), and
    // the hash of `loginName` (the name the player typed; 0 when empty).
    void SetCredentials(std::string_view text, int32_t methodCode, std::string_view loginName);
    // A token login through the wrapper; `flag` goes to the wrapper's
    // token-login flag.
    void StartTokenLogin(uint8_t flag);
    // A login with the token a provider sign-in left in the wrapper: method
    // 7, the account hash WRAPPER_ACCOUNT_HASH; the wrapper's token stays,
    // the credential text is wiped.
    void StartWrapperTokenLogin();
    // Method -1, the wrapper's token cleared, the credential text wiped
    // (the hash stays).
    void Reset();
    // Hash 0; with a wrapper its token is cleared, then it logs out. The
    // credential text is wiped too: a signed-out account keeps no secret.
    void SignOut();
    void ClearWrapperToken();
    int32_t GetWrapperState() const;
    // Overwrites the credential text, then empties it (the method and hash
    // stay). The login sequence calls it once the login block is written.
    void WipeCredential();
    bool HasCredential() const { return !m_credential.empty(); }

    // Bytes this object adds to the login block: the code byte (-1 as 255),
    // then the method's text as a code-page string where it has one.
    uint32_t GetLoginBlockSize() const;
    // Writes them; false, with nothing written, when they do not fit in what
    // remains of `packet`.
    bool WriteLoginBlock(zun::Packet& packet) const;

private:
    // The text the method sends, or null for none.
    const vmk::string* GetBlockText() const;

    int32_t m_methodCode = METHOD_NONE;
    vmk::string m_credential;
    int32_t m_loginNameHash = 0;
    AuthLibWrapper* m_pWrapper;
};

} // namespace zun::tidemark
