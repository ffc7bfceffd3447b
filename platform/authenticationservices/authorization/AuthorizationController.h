#pragma once
// Stand-in for the platform's authorization controller with its account-ID
// provider: an application asks for the person's account credential
// (optionally with scopes and a nonce) and hears back through its delegate,
// on the main thread, with a credential or an error. There is no account
// sheet here; tests script what the next request yields (SetNextOutcome)
// and read what was asked (GetLastRequest).
//
// The delegate and the presentation-context provider are held weakly, as
// the platform holds them. Main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <optional>

namespace zun::platform {

class AuthorizationController;
class NativeWindow;

struct AccountIdRequest {
    vmk::vector<vmk::string> m_requestedScopes;
    vmk::string m_nonce;
};

// What a finished authorization carries.
struct Authorization {
    enum class Kind {
        // The account-ID credential.
        ACCOUNT_ID,
        // A stored password, which an account-ID request never yields but
        // another provider may.
        PASSWORD,
    };
    Kind m_kind = Kind::ACCOUNT_ID;
    vmk::string m_user;
    // Absent when the platform gives none.
    std::optional<vmk::vector<uint8_t>> m_authorizationCode;
    std::optional<vmk::vector<uint8_t>> m_identityToken;
};

class AuthorizationControllerDelegate {
public:
    virtual ~AuthorizationControllerDelegate() = default;
    virtual void AuthorizationControllerDidCompleteWithAuthorization(AuthorizationController& controller,
                                                                     const Authorization& authorization) = 0;
    virtual void AuthorizationControllerDidCompleteWithError(AuthorizationController& controller,
                                                             const PlatformError& error) = 0;
};

class AuthorizationPresentationContextProvider {
public:
    virtual ~AuthorizationPresentationContextProvider() = default;
    virtual NativeWindow* PresentationAnchorForAuthorizationController(AuthorizationController& controller) = 0;
};

class AuthorizationController : public vmk::enable_shared_from_this<AuthorizationController> {
public:
    static constexpr const char* ERROR_DOMAIN = "AuthorizationError";
    static constexpr int64_t ERROR_UNKNOWN = 1000;
    static constexpr int64_t ERROR_CANCELED = 1001;
    static constexpr int64_t ERROR_FAILED = 1004;

    static vmk::shared_ptr<AuthorizationController> Create(vmk::vector<AccountIdRequest> requests);

    void SetDelegate(const vmk::weak_ptr<AuthorizationControllerDelegate>& delegate) { m_delegate = delegate; }
    void SetPresentationContextProvider(const vmk::weak_ptr<AuthorizationPresentationContextProvider>& provider)
    {
        m_provider = provider;
    }
    const vmk::vector<AccountIdRequest>& GetRequests() const { return m_requests; }

    // Shows the account sheet; the outcome reaches the delegate on the
    // main queue. The controller stays alive until then.
    void PerformRequests();

    // Tests: what the next performed request yields (an authorization, or
    // else the error), and what the last one asked and where it showed.
    static void SetNextOutcome(std::optional<Authorization> authorization, std::optional<PlatformError> error);
    static std::optional<AccountIdRequest> GetLastRequest();
    static NativeWindow* GetLastAnchor();
    static uint32_t GetPerformCount();
    static void Reset();

private:
    explicit AuthorizationController(vmk::vector<AccountIdRequest> requests) : m_requests(std::move(requests)) {}

    vmk::vector<AccountIdRequest> m_requests;
    vmk::weak_ptr<AuthorizationControllerDelegate> m_delegate;
    vmk::weak_ptr<AuthorizationPresentationContextProvider> m_provider;
};

} // namespace zun::platform
