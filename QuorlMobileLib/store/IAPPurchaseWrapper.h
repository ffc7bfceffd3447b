#pragma once
// Starts store payments and observes the default payment queue. A
// transaction goes to the purchase whose payment it belongs to; every other
// purchased transaction (one an earlier run left, one the store started on
// its own) goes to the incomplete-transaction callbacks, so that it is
// completed with its own purchase token, never with another purchase's.
// Failed transactions are finished at once; purchased ones only when the
// store logic completes them after billing listed them, which is also when
// the purchase event is sent (revenue counts only once billing confirmed
// it). Main thread.

#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/storekit/PaymentQueue.h"

#include <cstdint>
#include <functional>

namespace zun {

class IAPPurchaseWrapper final : public platform::PaymentTransactionObserver {
public:
    using TransactionCallback = std::function<void(const platform::PaymentTransactionRef& transaction)>;
    using ErrorCallback = std::function<void(const platform::PlatformError& error)>;

    void purchaseProduct(const platform::StoreProductRef& product, TransactionCallback sendResponse,
                         ErrorCallback sendError);
    void setIncompleteTransactionSignal(TransactionCallback sendResponse, ErrorCallback sendError);
    // Finishes the transaction in the payment queue and sends the purchase
    // event of its product when one was started in this run.
    void completeTransaction(const platform::PaymentTransactionRef& transaction);

    void PaymentQueueUpdatedTransactions(platform::PaymentQueue& queue,
                                         const vmk::vector<platform::PaymentTransactionRef>& transactions) override;
    void PaymentQueueRemovedTransactions(platform::PaymentQueue& queue,
                                         const vmk::vector<platform::PaymentTransactionRef>& transactions) override;
    void PaymentQueueRestoreCompletedTransactionsFailed(platform::PaymentQueue& queue,
                                                        const platform::PlatformError& error) override;
    void PaymentQueueRestoreCompletedTransactionsFinished(platform::PaymentQueue& queue) override;

    const vmk::string& message() const { return m_message; }
    const vmk::string& purchasedID() const { return m_purchasedID; }
    int64_t status() const { return m_status; }
    const vmk::vector<platform::StoreProductRef>& productsPurchased() const { return m_productsPurchased; }

private:
    struct Purchase {
        uint64_t m_paymentIdentity = 0;
        TransactionCallback m_response;
        ErrorCallback m_error;
    };

    // The purchase a transaction belongs to, or none.
    Purchase* FindPurchase(const platform::PaymentTransaction& transaction);
    void SendPurchaseEvent(const platform::StoreProduct& product);

    vmk::vector<Purchase> m_purchases;
    TransactionCallback m_inCompleteTransactionResponse;
    ErrorCallback m_inCompleteTransactionError;
    vmk::vector<platform::StoreProductRef> m_productsPurchased;
    vmk::string m_message;
    vmk::string m_purchasedID;
    int64_t m_status = 0;
};

} // namespace zun
