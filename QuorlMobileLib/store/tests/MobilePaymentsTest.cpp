#include "QuorlMobileLib/store/tests/StoreTestFixture.h"

#include "QuorlMobileLib/store/DiscountEligibilityQuery.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/security/keychain/Keychain.h"
#include "platform/services/clients/ServiceEventLog.h"
#include "tests/support/billingservice/PeerJson.h"

#include <string>
#include <vector>

namespace {

using namespace zun;
using zun::testing_support::LoopbackBillingService;
using zun::testing_support::MakeProduct;
using zun::testing_support::MobileServiceHarness;
using zun::testing_support::PeerJson;
using Call = LoopbackBillingService::Call;
using Queue = platform::PaymentQueue;

class MobilePaymentsTest : public zun::testing_support::StoreTest {
protected:
    // The "transactions" map of the last completion request.
    std::vector<std::pair<std::string, std::string>> LastSentTokens()
    {
        const auto requests = m_billing.Requests(Call::COMPLETION);
        std::vector<std::pair<std::string, std::string>> sent;
        if (requests.empty()) {
            return sent;
        }
        const auto body = PeerJson::Parse(requests.back().m_body);
        if (body && body->Member("transactions") != nullptr) {
            const PeerJson& map = *body->Member("transactions");
            for (size_t i = 0; i < map.m_names.size(); ++i) {
                sent.emplace_back(map.m_names[i], map.m_values[i].m_text);
            }
        }
        return sent;
    }
    static size_t PurchaseEvents()
    {
        size_t count = 0;
        for (const auto& name : MobileServiceHarness::Events()) {
            count += name.size() > 12 && name.compare(name.size() - 12, 12, ":af_purchase") == 0;
        }
        return count;
    }
};

TEST_F(MobilePaymentsTest, TheCatalogueKeepsWhatTheStoreKnowsAndAnswersByIndex)
{
    StandardShop();
    platform::ProductsRequest::SetStoreProducts({MakeProduct("a", "4.99"), MakeProduct("c", "19.99")});
    const auto outcome = Fetch();
    EXPECT_EQ(outcome.m_successes, 1);
    ASSERT_EQ(m_payments->getCategoryCount(), 2);
    EXPECT_EQ(m_payments->getProductCount(0), 1) << "b is unknown to the store";
    EXPECT_EQ(m_payments->getCategoryID(1), 4);
    EXPECT_EQ(m_payments->getIndexForCategoryID(4), 1);
    EXPECT_EQ(m_payments->getIndexForCategoryName("bONDS"), 0);
    EXPECT_EQ(m_payments->getCategoryNameForCategoryID(4), "Packs");
    EXPECT_EQ(m_payments->getCategoryDescription(0), "long bonds");
    EXPECT_EQ(m_payments->getProductName(0, 0), "A one");
    EXPECT_EQ(m_payments->getProductName(1, 0), "C ");
    EXPECT_TRUE(m_payments->isProductAvailable(0, 0));
    EXPECT_EQ(m_payments->getProductPriceAsMicroUnits(0, 0).Int64Value(), 4990000);
    EXPECT_EQ(m_payments->getProductPrice(0, 0), "$4.99");
    for (int32_t index : {-1, 2}) {
        EXPECT_EQ(m_payments->getCategoryID(index), -1);
        EXPECT_EQ(m_payments->getCategoryDescription(index), "");
        EXPECT_EQ(m_payments->getProductCount(index), 0);
        EXPECT_EQ(m_payments->getProductID(0, index), "");
        EXPECT_EQ(m_payments->getProductIntroductoryPriceDiscount(index, 0), 0);
    }

    // None known: an empty catalogue, still a success; no products at all
    // from the store: 1408.
    platform::ProductsRequest::SetStoreProducts({MakeProduct("zzz", "1")});
    m_billing.SetShopDocument(R"({"categories": [{"categoryID": 1, "products": [{"productId": "zzz"}]},
                                                {"categoryID": 2, "products": [{"productId": "q"}]}]})");
    platform::ProductsRequest::SetStoreProducts({});
    const auto none = Fetch();
    EXPECT_EQ(none.m_code, MobileErrorCode::NO_PRODUCTS);
    EXPECT_EQ(m_payments->getCategoryCount(), 0);
}

TEST_F(MobilePaymentsTest, EligibilityFollowsTheOfferAndTheLookup)
{
    platform::ProductDiscount trial;
    trial.m_paymentMode = platform::ProductDiscount::FREE_TRIAL;
    StandardShop();
    platform::ProductsRequest::SetStoreProducts({MakeProduct("a", "4.99", trial, true), MakeProduct("b", "9.99")});
    struct Case {
        const char* m_name;
        std::optional<std::string> m_lookup;
        bool m_receipt;
        bool m_eligible;
    };
    const std::vector<Case> cases = {
        {"no receipt", std::nullopt, false, true},
        {"clean history", R"({"status": "OK", "autoRenewable": []})", true, true},
        {"trial used", R"({"autoRenewable": [{"trialPeriod": true}]})", true, false},
        {"lookup fails", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        platform::SetAppStoreReceipt(c.m_receipt ? std::optional<vmk::vector<uint8_t>>(vmk::vector<uint8_t>{1})
                                                 : std::nullopt);
        const size_t lookups = m_billing.RequestCount(Call::LOOKUP);
        if (c.m_lookup) {
            m_billing.SetLookupReply(*c.m_lookup);
            m_billing.ClearReply(Call::LOOKUP);
        } else {
            m_billing.SetReply(Call::LOOKUP, {503, "{}"});
        }
        EXPECT_EQ(Fetch().m_successes, 1);
        EXPECT_EQ(m_billing.RequestCount(Call::LOOKUP) - lookups, c.m_receipt ? 1u : 0u);
        ASSERT_EQ(m_payments->getCategoryCount(), 1);
        EXPECT_EQ(m_payments->getCategories()[0]->products()[0]->discountEligibility(), c.m_eligible);
        EXPECT_FALSE(m_payments->getCategories()[0]->products()[1]->discountEligibility()) << "no offer";

        DiscountEligibilityQuery query;
        query.beginDiscountEligibilityQuery(*m_history);
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return query.queryCompleted(); }));
        EXPECT_EQ(query.eligibleForDiscount(), c.m_eligible);
    }
}

TEST_F(MobilePaymentsTest, APurchaseSucceedsOnlyOnceBillingListedAndItIsFinished)
{
    StandardShop();
    ASSERT_EQ(Fetch().m_successes, 1);
    EXPECT_EQ(Purchase("missing").m_code, MobileErrorCode::PRODUCT_NOT_FOUND);
    EXPECT_EQ(m_billing.RequestCount(Call::INITIATE), 0u);

    const auto bought = Purchase("a");
    EXPECT_EQ(bought.m_successes, 1);
    const auto initiate = PeerJson::Parse(m_billing.Requests(Call::INITIATE).at(0).m_body);
    ASSERT_TRUE(initiate.has_value());
    EXPECT_EQ(initiate->Member("skuId")->m_text, "a");
    EXPECT_EQ(initiate->Member("amount")->Member("value")->m_text, "499");
    EXPECT_EQ(initiate->Member("amount")->Member("currency")->m_text, "USD");
    EXPECT_EQ(initiate->Member("fundSource")->m_text.size(), 36u);
    const auto sent = LastSentTokens();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, m_billing.IssuedTokens().at(0));
    EXPECT_EQ(Queue::Default().GetFinishedIdentifiers(), vmk::vector<vmk::string>{vmk::string(sent[0].first.c_str())});
    EXPECT_TRUE(m_history->getUnconsumedPurchaseTokens().empty()) << "a spent token is dropped";
    EXPECT_EQ(PurchaseEvents(), 2u) << "to attribution and to analytics";
    m_harness.ExpectNothingSecretLogged(m_billing.IssuedTokens());

    struct Case {
        const char* m_name;
        std::function<void()> m_script;
        std::optional<int64_t> m_code;
        bool m_paymentStarted;
        bool m_leftPending;
    };
    const std::vector<Case> cases = {
        {"initiate refused",
         [&] {
             m_billing.SetReply(Call::INITIATE, {200, R"({"initiateStatus": "FAILURE", "purchaseToken": "x"})"});
         },
         MobileErrorCode::PURCHASE_FAILED, false, false},
        {"initiate without a token",
         [&] {
             m_billing.SetReply(Call::INITIATE, {200, R"({"initiateStatus": "SUCCESS"})"});
         },
         MobileErrorCode::PURCHASE_FAILED, false, false},
        {"payment cancelled", [&] { Queue::Default().SetNextOutcomes({Queue::Outcome::CANCELLED}); },
         Queue::ERROR_PAYMENT_CANCELLED, true, false},
        {"completion ERROR",
         [&] {
             m_billing.SetReply(Call::COMPLETION, {200, R"({"status": "ERROR"})"});
         },
         MobileErrorCode::PURCHASE_FAILED, true, true},
        {"completion omits it", [&] { m_billing.SetListNothing(true); }, MobileErrorCode::PURCHASE_FAILED, true, true},
        {"no receipt", [&] { platform::SetAppStoreReceipt(std::nullopt); }, MobileErrorCode::PURCHASE_FAILED, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        const size_t payments = Queue::Default().GetPaymentsAdded().size();
        const size_t finished = Queue::Default().GetFinishedIdentifiers().size();
        const size_t pending = m_history->getIncompleteTransactions().size();
        const size_t events = PurchaseEvents();
        c.m_script();
        const auto outcome = Purchase("b");
        m_billing.ClearReply(Call::INITIATE);
        m_billing.ClearReply(Call::COMPLETION);
        m_billing.SetListNothing(false);
        platform::SetAppStoreReceipt(vmk::vector<uint8_t>{'r'});
        EXPECT_EQ(outcome.m_successes, 0);
        EXPECT_EQ(outcome.m_failures, 1);
        EXPECT_EQ(outcome.m_code, c.m_code);
        EXPECT_EQ(Queue::Default().GetPaymentsAdded().size() - payments, c.m_paymentStarted ? 1u : 0u);
        EXPECT_EQ(m_history->getIncompleteTransactions().size() - pending, c.m_leftPending ? 1u : 0u);
        EXPECT_EQ(PurchaseEvents(), events) << "no revenue before billing confirmed";
        // A cancelled payment is finished at once; a pending one never.
        EXPECT_EQ(Queue::Default().GetFinishedIdentifiers().size() - finished,
                  c.m_code == Queue::ERROR_PAYMENT_CANCELLED ? 1u : 0u);
    }
    EXPECT_EQ(m_history->getUnconsumedPurchaseTokens().size(), 3u) << "each pending purchase keeps its token";

    // Applying sends each with its own token and finishes them.
    const auto applied = Apply();
    EXPECT_EQ(applied.m_successes, 1);
    EXPECT_EQ(LastSentTokens().size(), 3u);
    EXPECT_FALSE(m_history->isIncompleteTransactions());
    EXPECT_TRUE(m_history->getUnconsumedPurchaseTokens().empty());
}

TEST_F(MobilePaymentsTest, AFailedCompletionIsAppliedAfterARestartWithItsOwnToken)
{
    StandardShop();
    ASSERT_EQ(Fetch().m_successes, 1);
    m_billing.SetReply(Call::COMPLETION, {200, R"({"status": "ERROR"})"});
    EXPECT_EQ(Purchase("a").m_code, MobileErrorCode::PURCHASE_FAILED);
    m_billing.ClearReply(Call::COMPLETION);
    const std::string firstToken = m_billing.IssuedTokens().at(0);

    Restart();
    ASSERT_EQ(m_history->getIncompleteTransactions().size(), 1u) << "the store delivered it again";
    const vmk::string firstId = *m_history->getIncompleteTransactions()[0]->m_transactionIdentifier;

    // A second purchase in the new run keeps the first one's token, and the
    // re-delivered transaction never reaches the new purchase.
    ASSERT_EQ(Fetch().m_successes, 1);
    EXPECT_EQ(Purchase("b").m_successes, 1);
    const auto sent = LastSentTokens();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].first, firstId.c_str());
    EXPECT_EQ(sent[0].second, m_billing.IssuedTokens().at(1));
    const PurchaseTokenMap kept = m_history->getUnconsumedPurchaseTokens();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->second, firstToken.c_str());

    EXPECT_EQ(Apply().m_successes, 1);
    EXPECT_EQ(LastSentTokens(), (std::vector<std::pair<std::string, std::string>>{{firstId.c_str(), firstToken}}));
    EXPECT_FALSE(m_history->isIncompleteTransactions());
}

TEST_F(MobilePaymentsTest, RenewalsMatchWithinTwelveHoursOfTheirEntry)
{
    platform::PaymentTransaction original;
    original.m_state = platform::PaymentTransactionState::PURCHASED;
    original.m_transactionIdentifier = vmk::string("orig-1");
    const auto pOriginal = vmk::make_shared<const platform::PaymentTransaction>(original);
    struct Case {
        const char* m_entryDate;
        bool m_matches;
    };
    // The renewal is dated 1700000000 s; 12 h is 43200000 ms.
    const std::vector<Case> cases = {
        {"1699956800000", true}, {"1700043200000", true}, {"1699956799999", false}, {"1700043200001", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_entryDate);
        platform::PaymentTransaction renewal;
        renewal.m_state = platform::PaymentTransactionState::PURCHASED;
        renewal.m_transactionDate = 1700000000.0;
        renewal.m_originalTransaction = pOriginal;
        const auto delivered = Queue::Default().DeliverTransaction(renewal);
        platform::DrainMainQueue();
        ASSERT_TRUE(m_history->isIncompleteTransactions());
        m_billing.SetLookupReply(R"({"autoRenewable": [{"originalTransactionId": "orig-1", "authUser": true}]})");
        m_billing.SetRenewalEntries({{"orig-1", c.m_entryDate, "sub"}});
        auto remain = std::make_shared<std::optional<bool>>();
        m_payments->filterAndApplyPendingTransactions([remain](bool r) { *remain = r; });
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return remain->has_value(); }));
        EXPECT_EQ(**remain, !c.m_matches);
        const auto body = PeerJson::Parse(m_billing.Requests(Call::COMPLETION).back().m_body);
        EXPECT_EQ(body->Member("purchaseType")->m_text, "auto_renewable");
        EXPECT_EQ(body->Member("transactions"), nullptr);
        m_history->removeCompletedTransaction(delivered);
    }
}

TEST_F(MobilePaymentsTest, TheSignInFilterReportsWhatRemains)
{
    auto filter = [&]() {
        auto remain = std::make_shared<std::optional<bool>>();
        m_payments->filterAndApplyPendingTransactions([remain](bool r) { *remain = r; });
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return remain->has_value(); }));
        return **remain;
    };
    EXPECT_FALSE(filter());
    EXPECT_EQ(m_billing.RequestCount(Call::LOOKUP), 0u);

    platform::PaymentTransaction first;
    first.m_state = platform::PaymentTransactionState::PURCHASED;
    first.m_productIdentifier = "a";
    Queue::Default().DeliverTransaction(first);
    platform::DrainMainQueue();
    EXPECT_TRUE(filter()) << "a first purchase never qualifies";
    EXPECT_EQ(m_billing.RequestCount(Call::LOOKUP), 1u);
    EXPECT_EQ(m_billing.RequestCount(Call::COMPLETION), 0u);

    platform::SetAppStoreReceipt(std::nullopt);
    EXPECT_TRUE(filter());
    EXPECT_EQ(m_billing.RequestCount(Call::LOOKUP), 1u) << "no receipt: nothing to ask";
}

TEST_F(MobilePaymentsTest, DamagedStoredTokensGiveAFreshMap)
{
    const char damaged[] = "{not json";
    platform::Keychain::Default().SetGenericPassword(platform::GetBundleIdentifier(),
                                                     PurchaseHistory::PURCHASE_TOKENS_KEY,
                                                     reinterpret_cast<const uint8_t*>(damaged), sizeof(damaged) - 1,
                                                     platform::KeychainAccessibility::AFTER_FIRST_UNLOCK);
    EXPECT_TRUE(m_history->getUnconsumedPurchaseTokens().empty());
    m_history->addToUnconsumedPurchaseTokens("t1", "token-1");
    m_history->addToUnconsumedPurchaseTokens("t1", "token-2");
    const PurchaseTokenMap tokens = m_history->getUnconsumedPurchaseTokens();
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens.at("t1"), "token-1") << "the first token stays";
    bool warned = false;
    for (const auto& line : MobileServiceHarness::Log()) {
        warned = warned || line.find("damaged") != std::string::npos;
    }
    EXPECT_TRUE(warned);
}

} // namespace
