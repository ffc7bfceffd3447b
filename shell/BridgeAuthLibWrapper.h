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
    void StartTokenFetch() override;
    int32_t GetTokenFetchResult() override;
    void ExchangeOneTimeToken(const vmk::string (&texts)[TOKEN_REQUEST_TEXTS]) override;
    void SetUserId(uint64_t userId) override;
    void RegisterForAnalytics() override;
    void RequestAttributionConsent() override;
    void RegisterForNotifications() override;

private:
    // The signed-in flag as the main thread last saw it; shared with tasks
    // that may run after the wrapper went.
    std::shared_ptr<std::atomic<bool>> m_authenticated = std::make_shared<std::atomic<bool>>(false);
    bool m_fetching = false;
};

} // namespace zun
