#include "QuorlMobileLib/signin/MobileAuthFlowSession.h"

#include <utility>

namespace zun {

void MobileAuthFlowSession::setCurrentAuthorizationFlow(vmk::shared_ptr<OAuthAuthorizationFlow> flow)
{
    vmk::shared_ptr<OAuthAuthorizationFlow> previous = std::move(m_currentAuthorizationFlow);
    m_currentAuthorizationFlow = std::move(flow);
    if (previous && previous != m_currentAuthorizationFlow) {
        previous->cancel();
    }
}

bool MobileAuthFlowSession::resumeAuthorizationFlowWithURL(std::string_view url)
{
    if (!m_currentAuthorizationFlow) {
        return false;
    }
    // The flow may complete (and its caller start another) while it runs.
    const vmk::shared_ptr<OAuthAuthorizationFlow> flow = m_currentAuthorizationFlow;
    if (!flow->resumeExternalUserAgentFlowWithURL(url)) {
        return false;
    }
    if (m_currentAuthorizationFlow == flow) {
        m_currentAuthorizationFlow.reset();
    }
    return true;
}

} // namespace zun
