// The sign-in and store bridge over the facade, with the loopback account
// and billing services: result codes, the token taken once, the account-ID
// steps with the kept challenge token, the store flags and the pending
// status.

#include "shell/AuthBridge.h"
#include "shell/AppDelegate.h"
#include "shell/BridgeAuthLibWrapper.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileServicesSettings.h"
#include "QuorlMobileLib/facade/MobileAuth.h"
#include "QuorlMobileLib/storeui/StoreViewController.h"
#include "libs/hal/system/Clipboard.h"
#include "platform/authenticationservices/authorization/AuthorizationController.h"
#include "platform/browserservices/page/BrowserPage.h"
#include "platform/services/clients/AttributionClient.h"
#include "platform/services/clients/PushMessagingClient.h"
#include "platform/services/clients/ServiceEventLog.h"
#include "platform/storekit/AppStoreReceipt.h"
#include "platform/storekit/PaymentQueue.h"
#include "platform/storekit/ProductsRequest.h"
#include "platform/uikit/app/Application.h"
#include "tests/support/accountservice/MobileServiceHarness.h"
#include "tests/support/billingservice/LoopbackBillingService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::LoopbackBillingService;
using zun::testing_support::MobileServiceHarness;
using Endpoint = LoopbackAccountService::Endpoint;

class AuthBridgeTest : public testing::Test {
protected:
    AuthBridgeTest() : m_billing(m_harness.Service().Server()) { }

    void SetUp() override
    {
        ASSERT_TRUE(m_harness.IsStarted());
        platform::PaymentQueue::Default().Reset();
        platform::Application::Shared().SetDelegate(&m_delegate);
    }
    void TearDown() override
    {
        for (const auto& page : platform::BrowserPage::GetPresentedPages()) {
            page->Dismiss(false, {});
        }
        if (StoreViewController::Current()) {
            StoreViewController::Current()->dismiss();
        }
        StoreViewPresenter::Reset();
        m_delegate.setMobileAuth(nullptr);
        platform::Application::Shared().SetDelegate(nullptr);
        platform::PaymentQueue::Default().Reset();
        platform::SetAppStoreReceipt(std::nullopt);
        platform::DrainMainQueue();
    }

    void Configure()
    {
        const std::string issuer = m_harness.Service().Issuer();
        AuthConfigure(MobileServiceHarness::CLIENT_ID, "openid offline", MobileServiceHarness::REDIRECT_URI,
                      issuer.c_str(), "shop-1", issuer.c_str(), "ignored", MobileServiceHarness::CLIENT_SECRET);
    }
    static void WaitForCode()
    {
        EXPECT_TRUE(MobileServiceHarness::Pump([] { return AuthGetResultCode() != AuthBridge::RESULT_NONE; }));
    }

    MobileServiceHarness m_harness;
    LoopbackBillingService m_billing;
    const char* m_arguments[1] = {"quorl"};
    AppDelegate m_delegate{1, m_arguments};
};

TEST_F(AuthBridgeTest, AWebSignInLeavesATokenThatIsTakenOnce)
{
    EXPECT_FALSE(AuthAuthenticate(AuthBridge::PROVIDER_WEB, 0)) << "not configured";
    Configure();
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_NONE);
    EXPECT_TRUE(StoreGetPurchaseItemStatus());
    EXPECT_FALSE(AuthAuthenticate(5, 0));
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_NONE);

    // The page's redirect comes back through the delegate's open-URL entry.
    EXPECT_TRUE(AuthAuthenticate(AuthBridge::PROVIDER_WEB, 0));
    WaitForCode();
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_SUCCESS);
    EXPECT_TRUE(AuthIsUserAuthenticated());
    const vmk::string token = AuthTakeSsoToken();
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_NONE);
    EXPECT_TRUE(AuthTakeSsoToken().empty());

    // With a transaction pending the forced game token comes with 1407.
    platform::PaymentTransaction left;
    left.m_state = platform::PaymentTransactionState::PURCHASED;
    platform::PaymentQueue::Default().DeliverTransaction(left);
    platform::DrainMainQueue();
    AuthRequestGameToken();
    WaitForCode();
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_PENDING_TRANSACTIONS);
    EXPECT_FALSE(AuthTakeSsoToken().empty());

    AuthLogout();
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_NONE);
    EXPECT_TRUE(MobileServiceHarness::Pump([] { return !AuthIsUserAuthenticated(); }));
    m_harness.ExpectNothingSecretLogged({token.c_str()});
}

TEST_F(AuthBridgeTest, TheAccountIdStepsUseTheKeptChallengeToken)
{
    Configure();
    platform::Authorization credential;
    credential.m_user = "apple-user";
    credential.m_authorizationCode = vmk::vector<uint8_t>{'c'};
    credential.m_identityToken = vmk::vector<uint8_t>{'t'};
    platform::AuthorizationController::SetNextOutcome(credential, std::nullopt);

    // Without a kept challenge token the later steps ask nothing.
    for (int32_t kind : {1, 2}) {
        EXPECT_TRUE(AuthAuthenticate(AuthBridge::PROVIDER_SIGN_IN_WITH_APPLE, kind));
        EXPECT_EQ(AuthGetResultCode(), MobileErrorCode::SIGN_IN_FAILED);
        AuthTakeSsoToken();
    }
    EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::SILENT_LOGIN), 0u);

    LoopbackAccountService::SilentLoginScript unlinked;
    unlinked.m_status = std::string("UNLINKED");
    m_harness.Service().SetSilentLoginScript(unlinked);
    EXPECT_TRUE(AuthAuthenticate(AuthBridge::PROVIDER_SIGN_IN_WITH_APPLE, 0));
    WaitForCode();
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_UNLINKED);
    m_delegate.setResultCode(AuthBridge::RESULT_NONE);

    EXPECT_TRUE(AuthAuthenticate(AuthBridge::PROVIDER_SIGN_IN_WITH_APPLE, 1));
    WaitForCode();
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_SUCCESS);
    EXPECT_FALSE(AuthTakeSsoToken().empty());
    EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::SILENT_LOGIN), 2u);
    m_harness.ExpectNothingSecretLogged();
    platform::AuthorizationController::SetNextOutcome(std::nullopt, std::nullopt);
}

TEST_F(AuthBridgeTest, StoreFlagsAndThePendingStatusFollowTheRequests)
{
    Configure();
    EXPECT_EQ(StoreGetCategoryCount(), 0);
    EXPECT_EQ(StoreGetCategoryID(0), -1);
    m_delegate.mobileAuth()->storeTokens(m_harness.Service().AddAccessToken(), m_harness.Service().AddRefreshToken(),
                                         MobileServiceHarness::GetNow() + 3600);
    // An empty shop: the store knows no product, a failure, which also ends
    // the request.
    StoreRequestShopData();
    EXPECT_FALSE(StoreGetShopDataStatus());
    EXPECT_TRUE(MobileServiceHarness::Pump([] { return StoreGetShopDataStatus(); }));
    EXPECT_EQ(m_billing.RequestCount(LoopbackBillingService::Call::SHOP), 1u);
    StorePurchaseItem("a");
    EXPECT_TRUE(MobileServiceHarness::Pump([] { return StoreGetPurchaseItemStatus(); }));
    m_billing.SetReply(LoopbackBillingService::Call::COMPLETION, {500, "{}"});
    platform::SetAppStoreReceipt(vmk::vector<uint8_t>{'r'});
    AuthApplyPendingTransactions();
    EXPECT_EQ(AuthGetPendingTransactionsStatus(), 1);
    AuthApplyPendingTransactions();
    EXPECT_EQ(m_billing.RequestCount(LoopbackBillingService::Call::COMPLETION), 0u);
    EXPECT_TRUE(MobileServiceHarness::Pump([] { return AuthGetPendingTransactionsStatus() == 3; }));
    EXPECT_EQ(m_billing.RequestCount(LoopbackBillingService::Call::COMPLETION), 1u) << "the second call did nothing";
    m_billing.ClearReply(LoopbackBillingService::Call::COMPLETION);
    AuthApplyPendingTransactions();
    EXPECT_TRUE(MobileServiceHarness::Pump([] { return AuthGetPendingTransactionsStatus() == 2; }));
}

TEST_F(AuthBridgeTest, ShopCategoriesBecomeMasksAndUserIdsKeepEveryDigit)
{
    Configure();
    struct Case {
        int32_t m_number;
        int64_t m_mask;
        int64_t m_selected;
    };
    for (const Case& c : std::vector<Case>{{-1, 15, 1}, {3, 4, 4}, {1, 1, 1}}) {
        SCOPED_TRACE(c.m_number);
        platform::ServiceEventLog::Shared().Clear();
        StoreOpenShopCategory(c.m_number);
        const auto events = platform::ServiceEventLog::Shared().GetEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].m_name, "gaF0mN");
        EXPECT_EQ(events[0].m_params["shop_page"].asInt64(), c.m_mask);
        ASSERT_TRUE(StoreViewController::Current());
        EXPECT_EQ(StoreViewController::Current()->categoryID(), c.m_mask);
        EXPECT_EQ(StoreViewController::Current()->selectedID(), c.m_selected);
    }
    AttributionSetUserId(UINT64_MAX);
    EXPECT_EQ(platform::AttributionClient::Shared().GetCustomerUserId(), "18446744073709551615");
}

TEST_F(AuthBridgeTest, TheClientsWrapperFetchesItsTokenThroughTheBridge)
{
    // The client's thread hands requests to the main queue; here both are
    // the test's thread.
    const MobileServicesSettings previous = MobileServicesSettings::Current();
    MobileServicesSettings settings = previous;
    settings.m_issuer = m_harness.Service().Issuer().c_str();
    settings.m_paymentUri = settings.m_issuer;
    settings.m_clientId = MobileServiceHarness::CLIENT_ID;
    settings.m_clientSecret = MobileServiceHarness::CLIENT_SECRET;
    MobileServicesSettings::SetCurrent(settings);
    BridgeAuthLibWrapper wrapper;
    platform::DrainMainQueue();
    MobileServicesSettings::SetCurrent(previous);
    ASSERT_NE(m_delegate.mobileAuth(), nullptr) << "creating the wrapper configured the bridge";
    m_delegate.mobileAuth()->storeTokens(m_harness.Service().AddAccessToken(), m_harness.Service().AddRefreshToken(),
                                         MobileServiceHarness::GetNow() + 3600);
    EXPECT_TRUE(MobileServiceHarness::Pump([&] { return wrapper.IsAuthenticated(); }));
    EXPECT_TRUE(wrapper.RequestGameToken());
    EXPECT_EQ(wrapper.GetToken().m_status, tidemark::AuthToken::PENDING);
    EXPECT_TRUE(MobileServiceHarness::Pump([&] {
        wrapper.Update();
        return wrapper.GetToken().m_status != tidemark::AuthToken::PENDING;
    }));
    EXPECT_EQ(wrapper.GetToken().m_status, tidemark::AuthToken::SUCCESS);
    EXPECT_EQ(wrapper.GetTokenResultCode(), tidemark::AuthToken::SUCCESS);
    EXPECT_FALSE(wrapper.GetTokenText().empty());
    EXPECT_EQ(AuthGetResultCode(), AuthBridge::RESULT_NONE) << "the token was taken";
    wrapper.ClearToken();
    EXPECT_TRUE(wrapper.GetTokenText().empty());
}

// The client's device-token copy (the console's copydevicetoken) asks the
// push service on the main queue: nothing is copied at the call; the token
// goes on the clipboard once the service answers.
TEST_F(AuthBridgeTest, TheClientsDeviceTokenCopyGoesThroughThePushService)
{
    BridgeAuthLibWrapper wrapper;
    platform::DrainMainQueue();
    Clipboard().SetText("before");
    platform::PushMessagingClient::Shared().SetRegistrationToken(vmk::string("registration-token-2"), std::nullopt);
    EXPECT_FALSE(wrapper.CopyDeviceToken()) << "the copy comes later";
    vmk::string text;
    ASSERT_TRUE(Clipboard().GetText(text));
    EXPECT_EQ(text, "before");
    platform::DrainMainQueue();
    platform::DrainMainQueue();
    ASSERT_TRUE(Clipboard().GetText(text));
    EXPECT_EQ(text, "registration-token-2");
    platform::PushMessagingClient::Shared().Reset();
}

} // namespace
