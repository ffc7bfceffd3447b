#include "QuorlMobileLib/facade/MobileAuth.h"

#include "QuorlMobileLib/auth/MobileAuthStateManager.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/signin/tests/SignInTestDelegate.h"
#include "QuorlMobileLib/store/tests/StoreTestFixture.h"
#include "QuorlMobileLib/storeui/StoreViewController.h"
#include "platform/browserservices/page/BrowserPage.h"
#include "platform/uikit/app/AlertController.h"
#include "platform/uikit/app/ViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zun;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::LoopbackBillingService;
using zun::testing_support::MakeProduct;
using zun::testing_support::MobileServiceHarness;
using Call = LoopbackBillingService::Call;
using Endpoint = LoopbackAccountService::Endpoint;

struct TokenOutcome {
    int m_calls = 0;
    bool m_success = false;
    std::string m_token;
    int64_t m_code = -99;
};

class MobileAuthTest : public testing::Test {
protected:
    MobileAuthTest() : m_billing(m_harness.Service().Server()) { }

    void SetUp() override
    {
        ASSERT_TRUE(m_harness.IsStarted());
        platform::PaymentQueue::Default().Reset();
        platform::ProductsRequest::Reset();
        platform::SetAppStoreReceipt(vmk::vector<uint8_t>{'r'});
        m_auth = std::make_unique<MobileAuth>(m_harness.Configuration());
    }
    void TearDown() override
    {
        m_delegate.FlowSession().setCurrentAuthorizationFlow(nullptr);
        for (const auto& page : platform::BrowserPage::GetPresentedPages()) {
            page->Dismiss(false, {});
        }
        if (StoreViewController::Current()) {
            StoreViewController::Current()->dismiss();
        }
        StoreViewPresenter::Reset();
        m_auth.reset();
        platform::PaymentQueue::Default().Reset();
        platform::SetAppStoreReceipt(std::nullopt);
        platform::DrainMainQueue();
    }

    void SignIn()
    {
        m_auth->storeTokens(m_harness.Service().AddAccessToken(), m_harness.Service().AddRefreshToken(),
                            MobileServiceHarness::GetNow() + 3600);
    }

    // A purchased transaction the previous run left, delivered at start.
    void LeaveRenewal()
    {
        platform::PaymentTransaction original;
        original.m_transactionIdentifier = vmk::string("orig-1");
        platform::PaymentTransaction renewal;
        renewal.m_state = platform::PaymentTransactionState::PURCHASED;
        renewal.m_originalTransaction = vmk::make_shared<const platform::PaymentTransaction>(original);
        platform::PaymentQueue::Default().DeliverTransaction(renewal);
        platform::DrainMainQueue();
    }

    TokenOutcome Wait(const std::shared_ptr<TokenOutcome>& pOutcome)
    {
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return pOutcome->m_calls > 0; }));
        platform::DrainMainQueue();
        return *pOutcome;
    }

    TokenOutcome SignInWeb(bool ignorePending, bool force)
    {
        auto pOutcome = std::make_shared<TokenOutcome>();
        m_auth->authenticateWithOAuth2(
            &m_presenter, m_delegate.FlowSession(), ignorePending, force,
            [pOutcome](const vmk::string& token, const platform::PlatformError& status) {
                ++pOutcome->m_calls;
                pOutcome->m_success = true;
                pOutcome->m_token = token.c_str();
                pOutcome->m_code = status.GetCode();
            },
            [pOutcome](const platform::PlatformError& error) {
                ++pOutcome->m_calls;
                pOutcome->m_code = error.GetCode();
            });
        return Wait(pOutcome);
    }

    MobileServiceHarness m_harness;
    LoopbackBillingService m_billing;
    testing_support::SignInTestDelegate m_delegate;
    platform::ViewController m_presenter;
    std::unique_ptr<MobileAuth> m_auth;
};

TEST_F(MobileAuthTest, GameTokenFollowsThePendingTransactionRules)
{
    struct Case {
        const char* m_name;
        bool m_pending;
        bool m_ignore;
        bool m_force;
        bool m_tokenAsked;
        int64_t m_code;
        bool m_success;
    };
    const std::vector<Case> cases = {
        {"none pending", false, false, false, true, 0, true},
        {"pending, ignored", true, true, false, true, 0, true},
        {"pending, forced", true, false, true, true, MobileErrorCode::PENDING_TRANSACTIONS, true},
        {"pending, not forced", true, false, false, false, MobileErrorCode::PENDING_TRANSACTIONS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        platform::PaymentQueue::Default().Reset();
        m_auth = std::make_unique<MobileAuth>(m_harness.Configuration());
        SignIn();
        if (c.m_pending) {
            LeaveRenewal();
        }
        EXPECT_EQ(m_auth->isPendingTransactions(), c.m_pending);
        const size_t asked = m_harness.Service().RequestCount(Endpoint::GAME_TOKEN);
        const TokenOutcome outcome = SignInWeb(c.m_ignore, c.m_force);
        EXPECT_EQ(outcome.m_calls, 1);
        EXPECT_EQ(outcome.m_success, c.m_success);
        EXPECT_EQ(outcome.m_code, c.m_code);
        EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::GAME_TOKEN) - asked, c.m_tokenAsked ? 1u : 0u);
        EXPECT_EQ(!outcome.m_token.empty(), c.m_tokenAsked && c.m_success);
        EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::AUTHORIZE), 0u) << "signed in already";

        // The plain form sends every nonzero status to failure.
        auto pPlain = std::make_shared<TokenOutcome>();
        m_auth->requestGameToken(
            c.m_ignore,
            [pPlain](const vmk::string&) {
                ++pPlain->m_calls;
                pPlain->m_success = true;
            },
            [pPlain](const platform::PlatformError& error) {
                ++pPlain->m_calls;
                pPlain->m_code = error.GetCode();
            });
        EXPECT_EQ(Wait(pPlain).m_success, c.m_code == 0);
    }
}

TEST_F(MobileAuthTest, AWebSignInStoresTheTokensBeforeAskingForTheGameToken)
{
    EXPECT_FALSE(m_auth->isUserAuthenticated());
    const TokenOutcome outcome = SignInWeb(true, false);
    EXPECT_TRUE(outcome.m_success);
    EXPECT_EQ(outcome.m_code, 0);
    EXPECT_FALSE(outcome.m_token.empty());
    EXPECT_TRUE(m_auth->isUserAuthenticated());
    EXPECT_EQ(MobileAuthStateManager::GetCurrentState().version(), "1.0");
    const auto events = MobileServiceHarness::Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "attribution:af_login"), events.end());
    m_harness.ExpectNothingSecretLogged();
}

TEST_F(MobileAuthTest, AClosedSignInPageFailsWith1403AndStoresNothing)
{
    LoopbackAccountService::Fault page;
    page.m_status = 200;
    page.m_contentType = "text/html";
    page.m_body = "<html></html>";
    m_harness.Service().SetFault(Endpoint::AUTHORIZE, page);
    auto pOutcome = std::make_shared<TokenOutcome>();
    m_auth->authenticateWithOAuth2(
        &m_presenter, m_delegate.FlowSession(), true, false,
        [pOutcome](const vmk::string&, const platform::PlatformError&) { ++pOutcome->m_calls; },
        [pOutcome](const platform::PlatformError& error) {
            ++pOutcome->m_calls;
            pOutcome->m_code = error.GetCode();
        });
    ASSERT_TRUE(MobileServiceHarness::Pump([] { return platform::BrowserPage::GetPresentedPages().size() == 1; }));
    platform::BrowserPage::GetPresentedPages()[0]->Close();
    const TokenOutcome outcome = Wait(pOutcome);
    EXPECT_EQ(outcome.m_calls, 1);
    EXPECT_EQ(outcome.m_code, MobileErrorCode::SIGN_IN_FAILED);
    EXPECT_FALSE(m_auth->isUserAuthenticated());
}

TEST_F(MobileAuthTest, StoreCallsNeedAFreshTokenAndTheScreenLoadsTheCatalogue)
{
    auto failure = std::make_shared<std::optional<int64_t>>();
    m_auth->requestShopData([] {}, [failure](const platform::PlatformError& error) { *failure = error.GetCode(); });
    EXPECT_TRUE(MobileServiceHarness::Pump([&] { return failure->has_value(); }));
    EXPECT_EQ(**failure, MobileErrorCode::NO_REFRESH_TOKEN) << "the token error, before the store logic";
    EXPECT_EQ(m_billing.RequestCount(Call::SHOP), 0u);

    SignIn();
    m_billing.SetShopDocument(R"({"categories": [{"categoryID": 2, "name": "Bonds",
        "products": [{"productId": "a", "title": "A"}]}]})");
    platform::ProductsRequest::SetStoreProducts({MakeProduct("a", "3.34")});
    LeaveRenewal();
    m_auth->makePayment(&m_presenter, 2, 2, [](const platform::PlatformError&) {});
    const auto screen = StoreViewController::Current();
    ASSERT_TRUE(screen);
    EXPECT_EQ(m_presenter.GetPresentedController(), screen.get());
    const auto events = MobileServiceHarness::Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "analytics:gaF0mN"), events.end());
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return screen->packages().size() == 1; }));
    EXPECT_EQ(m_auth->getProductPriceAsMicroUnits(0, 0).Int64Value(), 3340000);
    EXPECT_EQ(m_auth->getCategoryID(0), 2);

    // The pending prompt: YES applies under a blocking overlay.
    const auto prompt = screen->GetPresentedViewController();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->GetTitle(), "PENDING_TRANSACTIONS");
    ASSERT_EQ(prompt->GetActions().size(), 2u);
    EXPECT_EQ(prompt->GetActions()[0].m_title, "YES");
    m_billing.SetRenewalEntries({});
    prompt->ChooseAction(0);
    platform::DrainMainQueue();
    EXPECT_TRUE(screen->isProgressShown());
    EXPECT_TRUE(screen->isProgressBlocking());
    EXPECT_TRUE(MobileServiceHarness::Pump([&] { return !screen->isProgressShown(); }));
    EXPECT_EQ(m_billing.RequestCount(Call::COMPLETION), 1u);

    // NO closes the screen.
    screen->onIncompleteTransactionsAvailable();
    screen->GetPresentedViewController()->ChooseAction(1);
    EXPECT_EQ(m_presenter.GetPresentedController(), nullptr);
    EXPECT_FALSE(StoreViewController::Current());
}

} // namespace
