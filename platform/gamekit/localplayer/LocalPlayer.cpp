#include "platform/gamekit/localplayer/LocalPlayer.h"

#include "platform/dispatch/queue/MainQueue.h"
#include "platform/uikit/app/ViewController.h"

#include <utility>

namespace zun::platform {

namespace {

// The framework's sign-in screen: one controller for the process.
ViewController* SignInScreen()
{
    static ViewController* s_pScreen = new ViewController();
    return s_pScreen;
}

} // namespace

LocalPlayer& LocalPlayer::Local()
{
    static LocalPlayer s_player;
    return s_player;
}

LocalPlayer::LocalPlayer() : m_pSignInScreen(SignInScreen()), m_queue("GameIdentity") {}

void LocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    m_handler = std::move(handler);
    const uint64_t generation = ++m_handlerGeneration;
    DispatchToMain([this, generation] {
        if (generation != m_handlerGeneration || !m_handler) {
            return;
        }
        switch (m_outcome) {
        case Outcome::AUTHENTICATED:
            Report(true);
            break;
        case Outcome::NEEDS_SIGN_IN: {
            const AuthenticateHandler handler = m_handler;
            handler(m_pSignInScreen, nullptr);
            break;
        }
        case Outcome::FAILED:
            Report(false);
            break;
        }
    });
}

void LocalPlayer::CompleteSignIn(bool authenticated)
{
    DispatchToMain([this, authenticated] { Report(authenticated); });
}

void LocalPlayer::Report(bool authenticated)
{
    m_authenticated = authenticated;
    if (!m_handler) {
        return;
    }
    const AuthenticateHandler handler = m_handler;
    if (authenticated) {
        handler(nullptr, nullptr);
        return;
    }
    PlatformError error(ERROR_DOMAIN, ERROR_NOT_AUTHENTICATED);
    error.SetUserInfo(PlatformError::LOCALIZED_DESCRIPTION_KEY, "The requested operation could not be completed "
                                                                "because local player has not been authenticated.");
    handler(nullptr, &error);
}

void LocalPlayer::SetSignatureOutcome(std::optional<IdentitySignature> signature, std::optional<PlatformError> error)
{
    std::lock_guard<std::mutex> lock(m_signatureMutex);
    m_signature = std::move(signature);
    m_signatureError = std::move(error);
}

uint32_t LocalPlayer::GetSignatureRequestCount(bool newer) const
{
    std::lock_guard<std::mutex> lock(m_signatureMutex);
    return newer ? m_newerRequests : m_olderRequests;
}

void LocalPlayer::FetchItemsForIdentityVerificationSignature(SignatureCompletion completion)
{
    Sign(std::move(completion), true);
}

void LocalPlayer::GenerateIdentityVerificationSignature(SignatureCompletion completion)
{
    Sign(std::move(completion), false);
}

void LocalPlayer::Sign(SignatureCompletion completion, bool newer)
{
    std::optional<IdentitySignature> signature;
    std::optional<PlatformError> error;
    {
        std::lock_guard<std::mutex> lock(m_signatureMutex);
        ++(newer ? m_newerRequests : m_olderRequests);
        signature = m_signature;
        error = m_signatureError;
    }
    if (!m_authenticated && !error) {
        error = PlatformError(ERROR_DOMAIN, ERROR_NOT_AUTHENTICATED);
    }
    m_queue.Async([completion = std::move(completion), signature = std::move(signature), error = std::move(error)] {
        if (error) {
            completion(nullptr, &*error);
        } else if (signature) {
            completion(&*signature, nullptr);
        } else {
            const PlatformError missing(ERROR_DOMAIN, 1);
            completion(nullptr, &missing);
        }
    });
}

void LocalPlayer::Reset()
{
    m_queue.Flush();
    m_handler = nullptr;
    ++m_handlerGeneration;
    m_identity = LocalPlayerIdentity();
    m_authenticated = false;
    m_outcome = Outcome::AUTHENTICATED;
    std::lock_guard<std::mutex> lock(m_signatureMutex);
    m_signature.reset();
    m_signatureError.reset();
    m_newerRequests = 0;
    m_olderRequests = 0;
}

} // namespace zun::platform
