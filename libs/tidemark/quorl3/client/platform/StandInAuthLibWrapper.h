#pragma once
// The sign-in wrapper of this build, over the mobile services stand-in: it
// offers the web sign-in and the platform sign-in (not Google, not Steam),
// and its answers are whatever the stand-in is given.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"

#include <string_view>

namespace zun::tidemark {

class MobileServicesStandIn;
class PlatformServices;

class StandInAuthLibWrapper final : public AuthLibWrapper {
public:
    // Takes over a token the stand-in still holds from an earlier run.
    // The account-creation page is the web base's, opened through `pOwner`
    // (none: not opened).
    explicit StandInAuthLibWrapper(MobileServicesStandIn& services, PlatformServices* pOwner = nullptr,
                                   std::string_view webBase = {});

    void RequestReview() override {}
    bool SupportsQuorlWebLogin() const override { return true; }
    bool SupportsGameCenter() const override { return true; }
    void OpenAccountCreation() override;
    const vmk::string& GetAccountCreationUrl() const { return m_accountCreationUrl; }

protected:
    void RequestSignIn(SignInRoute route, int32_t accountChoice, int32_t value) override;
    bool TakeSignInResult(vmk::string& text, int32_t& code) override;
    int32_t PeekResultCode() const override;
    void RequestApplyTransactions() override;
    int32_t GetApplyStatus() override;

private:
    MobileServicesStandIn& m_services;
    PlatformServices* m_pOwner;
    vmk::string m_accountCreationUrl;
};

} // namespace zun::tidemark
