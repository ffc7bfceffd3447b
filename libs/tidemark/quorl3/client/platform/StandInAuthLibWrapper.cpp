#include "libs/tidemark/quorl3/client/platform/StandInAuthLibWrapper.h"

#include "libs/tidemark/quorl3/client/platform/MobileServicesStandIn.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"

namespace zun::tidemark {

StandInAuthLibWrapper::StandInAuthLibWrapper(MobileServicesStandIn& services, PlatformServices* pOwner,
                                             std::string_view webBase)
    : m_services(services), m_pOwner(pOwner)
{
    m_accountCreationUrl.assign(webBase.data(), webBase.size());
    m_accountCreationUrl.append("m=account-creation/g=tidemark/create_account?mod=et-mobile&ssl=1&dest=");
    m_accountCreationUrl.append("/mobile/play");
    vmk::string left = m_services.TakeLeftToken();
    if (!left.empty()) {
        SetToken(left, AuthToken::SUCCESS);
        explicit_bzero(left.data(), left.size());
    }
}

void StandInAuthLibWrapper::OpenAccountCreation()
{
    if (m_pOwner != nullptr) {
        m_pOwner->OpenURL(m_accountCreationUrl, 1);
    }
}

void StandInAuthLibWrapper::RequestSignIn(SignInRoute route, int32_t, int32_t)
{
    m_services.RequestSignIn(static_cast<int32_t>(route));
}

bool StandInAuthLibWrapper::TakeSignInResult(vmk::string& text, int32_t& code)
{
    return m_services.TakeResult(text, code);
}

int32_t StandInAuthLibWrapper::PeekResultCode() const
{
    return m_services.PeekResultCode();
}

void StandInAuthLibWrapper::RequestApplyTransactions()
{
    m_services.RequestApply();
}

int32_t StandInAuthLibWrapper::GetApplyStatus()
{
    return m_services.GetApplyStatus();
}

} // namespace zun::tidemark
