#pragma once
// The game client's sign-in wrapper over the sign-in and store bridge: the
// client calls it from its own thread, while the bridge and the library
// live on the main thread, so requests are handed to the main queue and
// answers are read from the values the bridge leaves (result code, token,
// status), which any thread may read. Creating it configures the bridge
// with the mobile services settings. The token text is wiped when cleared
// and never logged.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"

#include <atomic>
#include <memory>
#include <string_view>

namespace zun {

class BridgeAuthLibWrapper final : public tidemark::AuthLibWrapper {
public:
    BridgeAuthLibWrapper();
    ~BridgeAuthLibWrapper() override;

    // The factory PlatformServices_iOS installs.
    static vmk::unique_ptr<tidemark::AuthLibWrapper> Create(tidemark::PlatformServices& services,
                                                            std::string_view first, std::string_view second,
                                                            std::string_view accountAddress);

    void RequestReview() override;
    bool IsAuthenticated() override;
    void LogOut() override;
    int32_t GetStateCode() const override;
    void ExchangeOneTimeToken(const vmk::string (&texts)[TOKEN_REQUEST_TEXTS]) override;
    void SetUserId(uint64_t userId) override;
    void RegisterForAnalytics() override;
    void RequestAttributionConsent() override;
    void RegisterForNotifications() override;
    // The push service answers on the main queue: the token goes on the
    // clipboard then, with an alert.
    bool StartDeviceTokenCopy() override;
    bool SupportsQuorlWebLogin() const override { return true; }
    bool SupportsGameCenter() const override { return true; }

protected:
    void RequestSignIn(SignInRoute route, int32_t accountChoice, int32_t value) override;
    bool TakeSignInResult(vmk::string& text, int32_t& code) override;
    int32_t PeekResultCode() const override;
    void RequestApplyTransactions() override;
    int32_t GetApplyStatus() override;

private:
    // False from a sign-in start until the main thread has dropped any
    // earlier answer and asked the library: no stale code ends the wait.
    std::shared_ptr<std::atomic<bool>> m_signInIssued = std::make_shared<std::atomic<bool>>(true);
    // The same for an apply of pending transactions (an earlier apply's
    // outcome is not this one's).
    std::shared_ptr<std::atomic<bool>> m_applyIssued = std::make_shared<std::atomic<bool>>(true);
    // The signed-in flag as the main thread last saw it; shared with tasks
    // that may run after the wrapper went.
    std::shared_ptr<std::atomic<bool>> m_authenticated = std::make_shared<std::atomic<bool>>(false);
};

} // namespace zun
