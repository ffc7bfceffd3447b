#include "platform/storekit/PaymentQueue.h"
#include "platform/storekit/ProductsRequest.h"

#include "platform/dispatch/queue/MainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun::platform;

struct Recorder final : PaymentTransactionObserver {
    void PaymentQueueUpdatedTransactions(PaymentQueue&, const vmk::vector<PaymentTransactionRef>& list) override
    {
        for (const auto& t : list) {
            m_updates.push_back(t);
        }
    }
    void PaymentQueueRemovedTransactions(PaymentQueue&, const vmk::vector<PaymentTransactionRef>& list) override
    {
        m_removed += list.size();
    }
    void PaymentQueueRestoreCompletedTransactionsFailed(PaymentQueue&, const PlatformError& error) override
    {
        m_restoreCodes.push_back(error.GetCode());
    }
    void PaymentQueueRestoreCompletedTransactionsFinished(PaymentQueue&) override { }

    std::vector<PaymentTransactionRef> m_updates;
    size_t m_removed = 0;
    std::vector<int64_t> m_restoreCodes;
};

StoreProduct Product(const char* pIdentifier)
{
    StoreProduct product;
    product.m_productIdentifier = pIdentifier;
    product.m_price = *DecimalNumber::Parse("4.99");
    return product;
}

class PaymentQueueTest : public testing::Test {
protected:
    void SetUp() override { Queue().Reset(); }
    void TearDown() override
    {
        Queue().Reset();
        DrainMainQueue();
    }
    static PaymentQueue& Queue() { return PaymentQueue::Default(); }
};

TEST_F(PaymentQueueTest, PaymentsEndAsTheTestSaysAndOnlyUnfinishedOnesComeBackAfterARestart)
{
    Recorder before;
    Queue().AddTransactionObserver(&before);
    Queue().SetNextOutcomes({PaymentQueue::Outcome::CANCELLED, PaymentQueue::Outcome::DEFERRED});
    for (const char* pId : {"a", "b", "c", "d"}) {
        Queue().AddPayment(Product(pId));
    }
    DrainMainQueue();
    std::vector<PaymentTransactionState> states;
    for (const auto& t : before.m_updates) {
        states.push_back(t->m_state);
    }
    using S = PaymentTransactionState;
    EXPECT_EQ(states,
              (std::vector<S>{S::PURCHASING, S::FAILED, S::PURCHASING, S::DEFERRED, S::PURCHASING, S::PURCHASED,
                              S::PURCHASING, S::PURCHASED}));
    EXPECT_EQ(before.m_updates[1]->m_error->GetCode(), PaymentQueue::ERROR_PAYMENT_CANCELLED);
    const PaymentTransactionRef c = before.m_updates[5];
    const PaymentTransactionRef d = before.m_updates[7];
    Queue().FinishTransaction(d);
    DrainMainQueue();
    EXPECT_EQ(before.m_removed, 1u);

    Queue().SimulateRestart();
    Recorder after;
    Queue().AddTransactionObserver(&after);
    DrainMainQueue();
    ASSERT_EQ(after.m_updates.size(), 1u) << "c only: the failed one and the finished one are gone";
    EXPECT_EQ(after.m_updates[0]->m_transactionIdentifier, c->m_transactionIdentifier);
    EXPECT_NE(after.m_updates[0].get(), c.get()) << "a new object in the new run";
    EXPECT_TRUE(before.m_updates.size() == 8u) << "the old observer hears nothing more";

    Queue().ResolveDeferred(PaymentQueue::Outcome::PURCHASED);
    Queue().FailRestore(PlatformError(PaymentQueue::ERROR_DOMAIN, 2));
    DrainMainQueue();
    ASSERT_EQ(after.m_updates.size(), 2u);
    EXPECT_EQ(after.m_updates[1]->m_productIdentifier, "b");
    EXPECT_EQ(after.m_restoreCodes, std::vector<int64_t>{2});
    Queue().RemoveTransactionObserver(&after);
}

TEST_F(PaymentQueueTest, AProductsRequestAnswersWithTheKnownProductsInTheOrderAsked)
{
    struct Delegate final : ProductsRequestDelegate {
        void ProductsRequestDidReceiveResponse(ProductsRequest&, const vmk::vector<StoreProductRef>& products) override
        {
            for (const auto& p : products) {
                m_found.emplace_back(p->m_productIdentifier.c_str());
            }
            m_answered = true;
        }
        void RequestDidFailWithError(ProductsRequest&, const PlatformError& error) override
        {
            m_errorCode = error.GetCode();
            m_answered = true;
        }
        std::vector<std::string> m_found;
        int64_t m_errorCode = -1;
        bool m_answered = false;
    };
    ProductsRequest::Reset();
    ProductsRequest::SetStoreProducts({Product("x"), Product("y")});
    auto delegate = vmk::make_shared<Delegate>();
    auto request = vmk::make_shared<ProductsRequest>(vmk::vector<vmk::string>{"y", "unknown", "x"});
    request->SetDelegate(delegate);
    request->Start();
    request.reset();
    DrainMainQueue();
    EXPECT_EQ(delegate->m_found, (std::vector<std::string>{"y", "x"})) << "kept alive until it answered";

    delegate = vmk::make_shared<Delegate>();
    ProductsRequest::SetNextError(PlatformError("SKErrorDomain", 0));
    request = vmk::make_shared<ProductsRequest>(vmk::vector<vmk::string>{"x"});
    request->SetDelegate(delegate);
    request->Start();
    DrainMainQueue();
    EXPECT_EQ(delegate->m_errorCode, 0);
    EXPECT_TRUE(delegate->m_found.empty());
    ProductsRequest::Reset();
}

} // namespace
