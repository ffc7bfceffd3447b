#pragma once
// Stand-in for the game-identity framework's local player: who is signed in
// to the platform's game service on this device, the handler the framework
// calls with each authentication outcome, and identity-verification
// signatures that a game's server checks.
//
// The framework's side is scripted by tests (there is no such service
// here): what installing a handler leads to (SetAuthenticationOutcome), the
// person finishing or abandoning the sign-in screen (CompleteSignIn), and
// what a signature request yields (SetSignatureOutcome). The handler runs
// on the main queue, as the framework calls it on the main thread; a
// signature arrives on the framework's own queue. Main thread, except
// where said.

#include "libs/vmk/Containers.h"
#include "platform/dispatch/queue/SerialQueue.h"
#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace zun::platform {

class ViewController;

struct IdentitySignature {
    vmk::string m_publicKeyUrl;
    vmk::vector<uint8_t> m_signature;
    vmk::vector<uint8_t> m_salt;
    uint64_t m_timestamp = 0;
};

struct LocalPlayerIdentity {
    vmk::string m_playerId;
    vmk::string m_gamePlayerId;
    vmk::string m_teamPlayerId;
    vmk::string m_alias;
    bool m_isUnderage = false;
};

class LocalPlayer {
public:
    static constexpr const char* ERROR_DOMAIN = "GameIdentityError";
    static constexpr int64_t ERROR_NOT_AUTHENTICATED = 6;

    // Called with a view controller to present (the sign-in screen), or
    // with none once the outcome is known; `pError` set when it failed.
    using AuthenticateHandler = std::function<void(ViewController* pViewController, const PlatformError* pError)>;
    using SignatureCompletion = std::function<void(const IdentitySignature* pSignature, const PlatformError* pError)>;

    enum class Outcome { AUTHENTICATED, NEEDS_SIGN_IN, FAILED };

    static LocalPlayer& Local();

    bool HasAuthenticateHandler() const { return static_cast<bool>(m_handler); }
    // Replaces the handler; the framework then calls it with the scripted
    // outcome on the main queue.
    void SetAuthenticateHandler(AuthenticateHandler handler);

    bool IsAuthenticated() const { return m_authenticated; }
    bool IsUnderage() const { return m_identity.m_isUnderage; }
    const vmk::string& GetPlayerId() const { return m_identity.m_playerId; }
    const vmk::string& GetGamePlayerId() const { return m_identity.m_gamePlayerId; }
    const vmk::string& GetTeamPlayerId() const { return m_identity.m_teamPlayerId; }
    const vmk::string& GetAlias() const { return m_identity.m_alias; }

    // The newer and the older signature call; the completion runs on the
    // framework's queue.
    void FetchItemsForIdentityVerificationSignature(SignatureCompletion completion);
    void GenerateIdentityVerificationSignature(SignatureCompletion completion);

    // The framework and the person (tests).
    void SetIdentity(const LocalPlayerIdentity& identity) { m_identity = identity; }
    void SetAuthenticationOutcome(Outcome outcome) { m_outcome = outcome; }
    // The person leaves the sign-in screen: signed in or not. The handler
    // hears it (on the main queue), as it does any later change.
    void CompleteSignIn(bool authenticated);
    ViewController* GetSignInScreen() const { return m_pSignInScreen; }
    void SetSignatureOutcome(std::optional<IdentitySignature> signature, std::optional<PlatformError> error);
    uint32_t GetSignatureRequestCount(bool newer) const;
    // Waits until the framework's queue has answered every signature asked.
    void FlushSignatures() { m_queue.Flush(); }
    // No handler, nobody signed in, the default script.
    void Reset();

private:
    LocalPlayer();
    void Report(bool authenticated);
    void Sign(SignatureCompletion completion, bool newer);

    AuthenticateHandler m_handler;
    uint64_t m_handlerGeneration = 0;
    LocalPlayerIdentity m_identity;
    bool m_authenticated = false;
    Outcome m_outcome = Outcome::AUTHENTICATED;
    ViewController* m_pSignInScreen;

    mutable std::mutex m_signatureMutex;
    std::optional<IdentitySignature> m_signature;
    std::optional<PlatformError> m_signatureError;
    uint32_t m_newerRequests = 0;
    uint32_t m_olderRequests = 0;
    SerialQueue m_queue;
};

} // namespace zun::platform
