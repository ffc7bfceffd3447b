#pragma once
// What the store's tests share: the account service with the billing peer
// on the same server (so the billing address is the issuer), a signed-in
// user, the platform store stand-in reset, and the store's objects wired as
// the facade wires them.

#include "QuorlMobileLib/auth/MobileAuthComms.h"
#include "QuorlMobileLib/auth/MobileAuthStateManager.h"
#include "QuorlMobileLib/auth/MobileAuthStateWriter.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/store/IAPProductsWrapper.h"
#include "QuorlMobileLib/store/IAPPurchaseWrapper.h"
#include "QuorlMobileLib/store/MobileBillingComms.h"
#include "QuorlMobileLib/store/MobilePayments.h"
#include "QuorlMobileLib/store/PurchaseHistory.h"
#include "platform/storekit/AppStoreReceipt.h"
#include "platform/storekit/PaymentQueue.h"
#include "platform/storekit/ProductsRequest.h"
#include "tests/support/accountservice/MobileServiceHarness.h"
#include "tests/support/billingservice/LoopbackBillingService.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zun::testing_support {

// What a flow with success and failure callbacks ended with.
struct FlowOutcome {
    int m_successes = 0;
    int m_failures = 0;
    std::optional<int64_t> m_code;
    std::string m_domain;
    bool Done() const { return m_successes + m_failures > 0; }
};

inline platform::StoreProduct MakeProduct(const std::string& id, const char* pPrice,
                                          std::optional<platform::ProductDiscount> offer = std::nullopt,
                                          bool subscription = false)
{
    platform::StoreProduct product;
    product.m_productIdentifier = id.c_str();
    product.m_localizedTitle = ("Title of " + id).c_str();
    product.m_price = *platform::DecimalNumber::Parse(pPrice);
    product.m_introductoryPrice = std::move(offer);
    if (subscription) {
        product.m_subscriptionPeriod = platform::SubscriptionPeriod{1, platform::SubscriptionPeriod::MONTH};
    }
    return product;
}

class StoreTest : public testing::Test {
protected:
    using Call = LoopbackBillingService::Call;

    StoreTest() : m_billing(m_harness.Service().Server()) { }

    void SetUp() override
    {
        ASSERT_TRUE(m_harness.IsStarted());
        platform::PaymentQueue::Default().Reset();
        platform::ProductsRequest::Reset();
        platform::SetAppStoreReceipt(vmk::vector<uint8_t>{'r', 'c', 'p', 't'});
        m_config = vmk::make_shared<const MobileAuthConfiguration>(m_harness.Configuration());
        m_manager = vmk::make_shared<MobileAuthStateManager>(vmk::make_shared<MobileAuthStateWriter>(), m_config,
                                                             vmk::make_shared<const MobileAuthComms>());
        SignIn();
        Build();
    }

    void TearDown() override
    {
        if (m_purchaseWrapper) {
            platform::PaymentQueue::Default().RemoveTransactionObserver(m_purchaseWrapper.get());
        }
        platform::PaymentQueue::Default().Reset();
        platform::ProductsRequest::Reset();
        platform::SetAppStoreReceipt(std::nullopt);
    }

    void SignIn()
    {
        m_accessToken = m_harness.Service().AddAccessToken();
        m_manager->storeTokens(MobileAuthState(m_accessToken, m_harness.Service().AddRefreshToken(),
                                               MobileServiceHarness::GetNow() + 3600));
    }

    // The store's objects as a new run makes them (the observer added
    // before the history hears of incomplete transactions).
    void Build()
    {
        if (m_purchaseWrapper) {
            platform::PaymentQueue::Default().RemoveTransactionObserver(m_purchaseWrapper.get());
        }
        m_billingComms = vmk::make_shared<MobileBillingComms>(m_config, m_manager);
        m_history = vmk::make_shared<PurchaseHistory>(m_billingComms);
        m_purchaseWrapper = vmk::make_shared<IAPPurchaseWrapper>();
        platform::PaymentQueue::Default().AddTransactionObserver(m_purchaseWrapper.get());
        m_history->initializeIncompleteTransactions(*m_purchaseWrapper);
        m_payments = vmk::make_shared<MobilePayments>(m_config, m_billingComms, m_history,
                                                      vmk::make_shared<IAPProductsWrapper>(), m_purchaseWrapper);
    }

    // A process restart: the store re-delivers what is unfinished.
    void Restart()
    {
        platform::PaymentQueue::Default().SimulateRestart();
        Build();
        platform::DrainMainQueue();
    }

    template <class Start> FlowOutcome Run(Start start)
    {
        auto pOutcome = std::make_shared<FlowOutcome>();
        start([pOutcome] { ++pOutcome->m_successes; },
              [pOutcome](const platform::PlatformError& error) {
                  ++pOutcome->m_failures;
                  pOutcome->m_code = error.GetCode();
                  pOutcome->m_domain = error.GetDomain().c_str();
              });
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return pOutcome->Done(); }));
        platform::DrainMainQueue();
        return *pOutcome;
    }

    FlowOutcome Fetch()
    {
        return Run([this](auto ok, auto fail) { m_payments->fetchCategories(ok, fail); });
    }
    FlowOutcome Purchase(const std::string& id)
    {
        return Run([this, id](auto ok, auto fail) { m_payments->purchaseItem(id, ok, fail); });
    }
    FlowOutcome Apply()
    {
        return Run([this](auto ok, auto fail) { m_payments->applyPendingTransactions(ok, fail); });
    }

    // A shop with two categories: numbers 1 ("Bonds": a and b) and 3 ("Packs":
    // c only).
    void StandardShop()
    {
        m_billing.SetShopDocument(R"({"imageLogo": "logo.png", "categories": [
            {"categoryID": 1, "name": "Bonds", "longDescription": "long bonds", "shortDescription": "short",
             "products": [{"productId": "a", "title": "A", "subtitle": "one", "available": true},
                          {"productId": "b", "title": "B", "subtitle": "two", "recommended": 1}]},
            {"categoryID": 3, "name": "Packs", "products": [{"productId": "c", "title": "C"}]}]})");
        platform::ProductsRequest::SetStoreProducts(
            {MakeProduct("a", "4.99"), MakeProduct("b", "9.99"), MakeProduct("c", "19.99")});
    }

    MobileServiceHarness m_harness;
    LoopbackBillingService m_billing;
    std::string m_accessToken;
    vmk::shared_ptr<const MobileAuthConfiguration> m_config;
    vmk::shared_ptr<MobileAuthStateManager> m_manager;
    vmk::shared_ptr<MobileBillingComms> m_billingComms;
    vmk::shared_ptr<PurchaseHistory> m_history;
    vmk::shared_ptr<IAPPurchaseWrapper> m_purchaseWrapper;
    vmk::shared_ptr<MobilePayments> m_payments;
};

} // namespace zun::testing_support
