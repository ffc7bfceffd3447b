#pragma once
// An application delegate for the sign-in tests: URLs opened into the
// application go to the account-creation processor, then the account-link
// processor, then the flow session, as the shell passes them, and each URL
// is recorded with whether one of them took it.

#include "QuorlMobileLib/signin/AccountCreateProcessor.h"
#include "QuorlMobileLib/signin/MobileAuthFlowSession.h"
#include "QuorlMobileLib/signin/SignInWithAppleAccountLinkProcessor.h"
#include "platform/foundation/url/URLComponents.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/ApplicationDelegate.h"

#include <string>
#include <utility>
#include <vector>

namespace zun::testing_support {

class SignInTestDelegate final : public platform::ApplicationDelegate {
public:
    struct Opened {
        std::string m_url;
        std::string m_source;
        bool m_taken;
    };

    SignInTestDelegate() { platform::Application::Shared().SetDelegate(this); }
    ~SignInTestDelegate() override { platform::Application::Shared().SetDelegate(nullptr); }

    bool ApplicationDidFinishLaunching() override { return true; }
    bool ApplicationOpenURL(std::string_view url, const platform::OpenURLOptions& options) override
    {
        const auto parsed = platform::URLComponents::Parse(url);
        const vmk::string scheme = parsed ? parsed->GetScheme() : vmk::string();
        const bool taken = m_createProcessor.validateResponse(url, options, scheme) ||
                           m_linkProcessor.validateResponse(url, options, scheme) ||
                           m_flowSession.resumeAuthorizationFlowWithURL(url);
        m_opened.push_back(Opened{std::string(url), options.m_sourceApplication.c_str(), taken});
        return taken;
    }

    MobileAuthFlowSession& FlowSession() { return m_flowSession; }
    AccountCreateProcessor& CreateProcessor() { return m_createProcessor; }
    SignInWithAppleAccountLinkProcessor& LinkProcessor() { return m_linkProcessor; }
    const std::vector<Opened>& OpenedUrls() const { return m_opened; }

private:
    MobileAuthFlowSession m_flowSession;
    AccountCreateProcessor m_createProcessor;
    SignInWithAppleAccountLinkProcessor m_linkProcessor;
    std::vector<Opened> m_opened;
};

} // namespace zun::testing_support
