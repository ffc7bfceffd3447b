#pragma once
// The sign-in wrapper of this build, over the mobile services stand-in: it
// offers the web sign-in and the platform sign-in (not Google, not Steam),
// and its answers are whatever the stand-in is given.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"

namespace zun::tidemark {

class MobileServicesStandIn;

class StandInAuthLibWrapper final : public AuthLibWrapper {
public:
    // Takes over a token the stand-in still holds from an earlier run.
    explicit StandInAuthLibWrapper(MobileServicesStandIn& services);

    void RequestReview() override {}
    bool SupportsQuorlWebLogin() const override { return true; }
    bool SupportsGameCenter() const override { return true; }

protected:
    void RequestSignIn(SignInRoute route, int32_t accountChoice, int32_t value) override;
    bool TakeSignInResult(vmk::string& text, int32_t& code) override;
    int32_t PeekResultCode() const override;
    void RequestApplyTransactions() override;
    int32_t GetApplyStatus() override;

private:
    MobileServicesStandIn& m_services;
};

} // namespace zun::tidemark
