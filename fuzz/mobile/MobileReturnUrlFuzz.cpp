// URLs opened into the application (a page's redirect, any other
// application's link): the URL parser, the account pages' return
// processors and the web sign-in's redirect match. Whatever the text, a
// processor that takes a URL posts exactly one notification.

#include "QuorlMobileLib/oauth2/OAuthAuthorizationFlow.h"
#include "QuorlMobileLib/signin/AccountCreateProcessor.h"
#include "QuorlMobileLib/signin/SignInWithAppleAccountLinkProcessor.h"
#include "fuzz/FuzzCheck.h"
#include "platform/browserservices/page/BrowserPage.h"
#include "platform/foundation/url/URLComponents.h"
#include "platform/uikit/app/NotificationCenter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

int g_posted = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const std::string_view name : {zun::AccountCreateProcessor::NOTIFICATION,
                                        zun::SignInWithAppleAccountLinkProcessor::NOTIFICATION}) {
        zun::platform::NotificationCenter::Default().AddObserver(&g_posted, name,
                                                                 [](const zun::platform::Notification&) { ++g_posted; });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string_view url(reinterpret_cast<const char*>(pData), size);
    const auto parsed = zun::platform::URLComponents::Parse(url);
    if (parsed) {
        zun::fuzz::Check(!parsed->GetScheme().empty());
        zun::fuzz::Check(parsed->GetPort() <= 65535);
        const auto again = zun::platform::URLComponents::Parse(parsed->GetString());
        zun::fuzz::Check(again.has_value());
        zun::fuzz::Check(again->GetQueryItems().size() == parsed->GetQueryItems().size());
    }
    zun::platform::OpenURLOptions options;
    options.m_sourceApplication = zun::platform::BrowserPage::SOURCE_APPLICATION;
    const std::string_view scheme = parsed ? std::string_view(parsed->GetScheme()) : std::string_view("quorl-jav");
    zun::AccountCreateProcessor create;
    zun::SignInWithAppleAccountLinkProcessor link;
    g_posted = 0;
    const bool created = create.validateResponse(url, options, scheme);
    const bool linked = link.validateResponse(url, options, scheme);
    zun::fuzz::Check(g_posted == (created ? 1 : 0) + (linked ? 1 : 0));
    zun::fuzz::Check(!(created && linked));
    zun::fuzz::Check(!created || parsed.has_value());
    zun::OAuthAuthorizationFlow::MatchesRedirect(url, "quorl-jav://oauth/callback");
    return 0;
}
