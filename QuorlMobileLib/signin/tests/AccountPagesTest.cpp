#include "QuorlMobileLib/signin/AccountCreateBrowserController.h"
#include "QuorlMobileLib/signin/SIWAAccountLinkBrowserController.h"
#include "QuorlMobileLib/signin/SignInWithApple.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/signin/tests/SignInTestDelegate.h"
#include "platform/browserservices/page/BrowserPage.h"
#include "platform/services/clients/AttributionClient.h"
#include "platform/uikit/app/NotificationCenter.h"
#include "platform/uikit/app/ViewController.h"
#include "tests/support/accountservice/MobileServiceHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zun::AccountCreateBrowserController;
using zun::SIWAAccountLinkBrowserController;
using zun::SignInWithApple;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::MobileServiceHarness;
using zun::testing_support::PercentEncode;
using zun::testing_support::SignInTestDelegate;
using Endpoint = LoopbackAccountService::Endpoint;
namespace MobileErrorCode = zun::MobileErrorCode;
namespace platform = zun::platform;

struct PageOutcome {
    int m_successes = 0;
    std::string m_token;
    std::vector<int64_t> m_failures;
    int Reports() const { return m_successes + static_cast<int>(m_failures.size()); }
};

class AccountPagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.IsStarted());
        platform::AttributionClient::Shared().Reset();
    }
    void TearDown() override
    {
        for (const auto& page : platform::BrowserPage::GetPresentedPages()) {
            page->Dismiss(false, {});
        }
    }

    // Shows the account-creation page and waits for its first load.
    void ShowCreatePage(PageOutcome& outcome)
    {
        m_create->displaySafari(
            &m_presenter, Service().Issuer() + "/mobile/create", [&outcome] { ++outcome.m_successes; },
            [&outcome](const platform::PlatformError& error) { outcome.m_failures.push_back(error.GetCode()); });
        WaitForLoad(m_create->GetPage());
    }

    void ShowLinkPage(PageOutcome& outcome, const std::string& challenge = "sct-1")
    {
        m_link->displaySafari(
            &m_presenter, SignInWithApple::AccountLinkPageURL(Service().Issuer(), challenge, "www.quorl.example"),
            [&outcome](const vmk::string& token) {
                ++outcome.m_successes;
                outcome.m_token = token.c_str();
            },
            [&outcome](const platform::PlatformError& error) { outcome.m_failures.push_back(error.GetCode()); });
        WaitForLoad(m_link->GetPage());
    }

    static void WaitForLoad(const vmk::shared_ptr<platform::BrowserPage>& page)
    {
        ASSERT_TRUE(page);
        ASSERT_TRUE(MobileServiceHarness::Pump([&] { return page->GetLoadsRunning() == 0; }));
    }

    // The person finishes the page: its form ends in a redirect to `url`.
    void Return(const vmk::shared_ptr<platform::BrowserPage>& page, const std::string& url)
    {
        const size_t opened = m_delegate.OpenedUrls().size();
        page->FollowLink(Service().Issuer() + "/redirect/302?to=" + PercentEncode(url));
        ASSERT_TRUE(MobileServiceHarness::Pump([&] { return m_delegate.OpenedUrls().size() > opened; }));
    }

    LoopbackAccountService& Service() { return m_harness.Service(); }

    MobileServiceHarness m_harness;
    SignInTestDelegate m_delegate;
    platform::ViewController m_presenter;
    vmk::shared_ptr<AccountCreateBrowserController> m_create = AccountCreateBrowserController::Create();
    vmk::shared_ptr<SIWAAccountLinkBrowserController> m_link = SIWAAccountLinkBrowserController::Create();
};

TEST_F(AccountPagesTest, TheCreationPageReturnsThroughItsReturnUrlOnce)
{
    PageOutcome outcome;
    ShowCreatePage(outcome);
    const auto page = m_create->GetPage();
    EXPECT_FALSE(page->GetEntersReaderIfAvailable());
    EXPECT_FALSE(page->WasPresentedAnimated());
    EXPECT_FLOAT_EQ(page->GetPreferredBarTintColor().m_red, 0.2f);
    EXPECT_FLOAT_EQ(page->GetPreferredBarTintColor().m_alpha, 1.0f);
    EXPECT_EQ(page->GetPresenter(), &m_presenter);
    EXPECT_EQ(outcome.Reports(), 0) << "a page that loaded says nothing yet";

    Return(page, "quorl-jav://www.quorl.example/mobile/play?id=42");
    EXPECT_TRUE(m_delegate.OpenedUrls().back().m_taken);
    EXPECT_EQ(outcome.m_successes, 1);
    EXPECT_TRUE(outcome.m_failures.empty());
    EXPECT_FALSE(page->IsPresented());
    EXPECT_EQ(platform::AttributionClient::Shared().GetCustomerUserId(), "42");
    EXPECT_EQ(MobileServiceHarness::Events(), (std::vector<std::string>{"attribution:af_account_creation_completed",
                                                                         "analytics:af_account_creation_completed"}));

    // The same return again, now that no page shows, changes nothing.
    EXPECT_TRUE(m_delegate.CreateProcessor().validateResponse("quorl-jav://www.quorl.example/mobile/play?id=43",
                                                              {vmk::string(platform::BrowserPage::SOURCE_APPLICATION)},
                                                              "quorl-jav"));
    zun::platform::DrainMainQueue();
    EXPECT_EQ(outcome.m_successes, 1);
    EXPECT_EQ(platform::AttributionClient::Shared().GetCustomerUserId(), "42");
}

TEST_F(AccountPagesTest, TheProcessorTakesOnlyTheBrowserPagesReturnToItsPath)
{
    struct Case {
        const char* m_url;
        const char* m_source;
        bool m_taken;
        std::string m_id;
    };
    const std::string page(platform::BrowserPage::SOURCE_APPLICATION);
    const std::vector<Case> cases = {
        {"quorl-jav://www.quorl.example/mobile/play?id=7&id=8", page.c_str(), true, "7"},
        {"quorl-jav://www.quorl.example/mobile/play", page.c_str(), true, ""},
        {"quorl-jav://www.quorl.example/mobile/play?id", page.c_str(), true, ""},
        {"quorl-jav://www.quorl.example/mobile/play?id=7", "another.application", false, ""},
        {"quorl-jav://www.quorl.example/mobile/play?id=7", "", false, ""},
        {"quorl-jav://www.quorl.example/mobile/other?id=7", page.c_str(), false, ""},
        {"quorl-jav://www.quorl.example/social/link?otlToken=x", page.c_str(), false, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> posted;
        platform::NotificationCenter::Default().AddObserver(&posted, "AccountCreateCallback",
                                                            [&posted](const platform::Notification& notification) {
                                                                posted.emplace_back(
                                                                    notification.FindUserInfo("id")->c_str());
                                                            });
        const bool taken =
            m_delegate.CreateProcessor().validateResponse(c.m_url, {vmk::string(c.m_source)}, "quorl-jav");
        platform::NotificationCenter::Default().RemoveObserver(&posted);
        EXPECT_EQ(taken, c.m_taken) << c.m_url << " from " << c.m_source;
        EXPECT_EQ(posted.size(), c.m_taken ? 1u : 0u) << c.m_url;
        if (c.m_taken && !posted.empty()) {
            EXPECT_EQ(posted[0], c.m_id);
        }
    }
}

TEST_F(AccountPagesTest, AReturnWithoutAPageShowingIsIgnored)
{
    PageOutcome outcome;
    // A forged return before any page: nothing happens, and the page shown
    // afterwards still waits for its own.
    m_delegate.CreateProcessor().validateResponse("quorl-jav://x.example/mobile/play?id=666",
                                                  {vmk::string(platform::BrowserPage::SOURCE_APPLICATION)}, "quorl-jav");
    ShowCreatePage(outcome);
    EXPECT_EQ(outcome.Reports(), 0);
    EXPECT_TRUE(platform::AttributionClient::Shared().GetCustomerUserId().empty());
    EXPECT_TRUE(MobileServiceHarness::Events().empty());
    Return(m_create->GetPage(), "quorl-jav://www.quorl.example/mobile/play");
    EXPECT_EQ(outcome.m_successes, 1) << "a return without an id still succeeds";
    EXPECT_TRUE(platform::AttributionClient::Shared().GetCustomerUserId().empty());
}

TEST_F(AccountPagesTest, EachPageAnswersOnce)
{
    struct Case {
        const char* m_name;
        bool m_failLoad;
        bool m_close;
        std::vector<int64_t> m_failures;
        std::vector<std::string> m_events;
    };
    const std::vector<Case> cases = {
        {"closed", false, true, {MobileErrorCode::CANCELLED},
         {"attribution:af_account_creation_cancelled", "analytics:af_account_creation_cancelled"}},
        {"failed load", true, false, {MobileErrorCode::ACCOUNT_CREATE_LOAD_FAILED}, {}},
        {"failed load, then closed", true, true, {MobileErrorCode::ACCOUNT_CREATE_LOAD_FAILED},
         {"attribution:af_account_creation_cancelled", "analytics:af_account_creation_cancelled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        platform::ServiceEventLog::Shared().Clear();
        if (c.m_failLoad) {
            Service().SetFault(Endpoint::CREATE_PAGE, {});
        }
        PageOutcome outcome;
        ShowCreatePage(outcome);
        const auto page = m_create->GetPage();
        if (c.m_close) {
            page->Close();
        }
        EXPECT_EQ(outcome.m_failures, c.m_failures);
        EXPECT_EQ(outcome.m_successes, 0);
        EXPECT_EQ(MobileServiceHarness::Events(), c.m_events);
        EXPECT_EQ(page->IsPresented(), !c.m_close) << "a page that failed to load stays until it is closed";
        if (page->IsPresented()) {
            // Its caller has heard; a return now is not taken.
            Return(page, "quorl-jav://www.quorl.example/mobile/play?id=1");
            EXPECT_EQ(outcome.Reports(), 1);
            page->Dismiss(false, {});
        }
        Service().ClearFault(Endpoint::CREATE_PAGE);
    }

    // A page that another one replaces is answered as cancelled.
    PageOutcome first;
    PageOutcome second;
    ShowCreatePage(first);
    ShowCreatePage(second);
    EXPECT_EQ(first.m_failures, std::vector<int64_t>{MobileErrorCode::CANCELLED});
    EXPECT_EQ(second.Reports(), 0);
    EXPECT_EQ(platform::BrowserPage::GetPresentedPages().size(), 1u);
}

TEST_F(AccountPagesTest, TheLinkPageCarriesItsValuesEncodedAndReturnsTheOneTimeToken)
{
    const std::string challenge = "sct&redirectUri=https://evil.example/+=";
    PageOutcome outcome;
    ShowLinkPage(outcome, challenge);
    const auto requests = Service().Requests(Endpoint::LINK_PAGE);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValue("socialChallengeToken"), challenge) << "the token arrives whole";
    EXPECT_EQ(requests[0].QueryValue("redirectUri"), "sv-launch://www.quorl.example/social/link");
    EXPECT_EQ(requests[0].m_query.find("evil"), requests[0].m_query.rfind("evil")) << "one redirect target only";

    Return(m_link->GetPage(), "sv-launch://www.quorl.example/social/link?otlToken=otl-9");
    EXPECT_EQ(outcome.m_successes, 1);
    EXPECT_EQ(outcome.m_token, "otl-9");
    EXPECT_EQ(MobileServiceHarness::Events(),
              (std::vector<std::string>{"attribution:sat0lK", "analytics:sat0lK", "analytics:csa1Ja",
                                        "attribution:csa1Ja"}));

    PageOutcome closed;
    ShowLinkPage(closed);
    platform::ServiceEventLog::Shared().Clear();
    m_link->GetPage()->Close();
    EXPECT_EQ(closed.m_failures, std::vector<int64_t>{MobileErrorCode::CANCELLED});
    EXPECT_EQ(MobileServiceHarness::Events(), (std::vector<std::string>{"attribution:sa37sJ", "analytics:sa37sJ"}));

    Service().SetFault(Endpoint::LINK_PAGE, {});
    PageOutcome failed;
    ShowLinkPage(failed);
    EXPECT_EQ(failed.m_failures, std::vector<int64_t>{MobileErrorCode::ACCOUNT_LINK_LOAD_FAILED});
}

} // namespace
