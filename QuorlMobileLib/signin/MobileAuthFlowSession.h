#pragma once
// Holds the running web sign-in flow until the application is opened with
// its redirect URL. The application delegate keeps one for the whole run. A
// flow that another one replaces ends at once (its caller hears that it was
// cancelled) instead of waiting for ever. Main thread.

#include "QuorlMobileLib/oauth2/OAuthAuthorizationFlow.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <string_view>

namespace zun {

class MobileAuthFlowSession {
public:
    const vmk::shared_ptr<OAuthAuthorizationFlow>& currentAuthorizationFlow() const { return m_currentAuthorizationFlow; }
    // Keeps the flow; a different one still running is cancelled.
    void setCurrentAuthorizationFlow(vmk::shared_ptr<OAuthAuthorizationFlow> flow);

    // The current flow is offered the URL; when it takes it, the session
    // lets it go and answers true.
    bool resumeAuthorizationFlowWithURL(std::string_view url);

private:
    vmk::shared_ptr<OAuthAuthorizationFlow> m_currentAuthorizationFlow;
};

} // namespace zun
