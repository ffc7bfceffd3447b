#pragma once
// Stand-in for the store's default payment queue. A payment added for a
// product becomes a transaction that the queue reports to its observers,
// later on the main thread: first purchasing, then the outcome the test
// set for it (purchased by default; failed, cancelled or deferred). A
// purchased or restored transaction stays in the queue until it is
// finished; a finished one is reported as removed.
//
// Restarts: SimulateRestart forgets the observers as a new process would;
// the unfinished transactions are then reported again, as new objects, to
// the next observer added, the way the store re-delivers them at start-up.
// Tests can also deliver transactions the store starts on its own
// (renewals, a deferred payment approved) and fail a restore.
//
// Observers are held weakly (raw pointers that must be removed before they
// go). Main thread only.

#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/storekit/PaymentTransaction.h"
#include "platform/storekit/StoreProduct.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <utility>

namespace zun::platform {

class PaymentQueue;

class PaymentTransactionObserver {
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void PaymentQueueUpdatedTransactions(PaymentQueue& queue,
                                                 const vmk::vector<PaymentTransactionRef>& transactions) = 0;
    virtual void PaymentQueueRemovedTransactions(PaymentQueue& queue,
                                                 const vmk::vector<PaymentTransactionRef>& transactions) = 0;
    virtual void PaymentQueueRestoreCompletedTransactionsFailed(PaymentQueue& queue, const PlatformError& error) = 0;
    virtual void PaymentQueueRestoreCompletedTransactionsFinished(PaymentQueue& queue) = 0;
};

class PaymentQueue {
public:
    static constexpr std::string_view ERROR_DOMAIN = "SKErrorDomain";
    static constexpr int64_t ERROR_UNKNOWN = 0;
    static constexpr int64_t ERROR_PAYMENT_CANCELLED = 2;

    enum class Outcome { PURCHASED, FAILED, CANCELLED, DEFERRED };

    static PaymentQueue& Default();

    void AddTransactionObserver(PaymentTransactionObserver* pObserver);
    void RemoveTransactionObserver(PaymentTransactionObserver* pObserver);
    // The payment's identity, which its transactions carry.
    uint64_t AddPayment(const StoreProduct& product);
    void FinishTransaction(const PaymentTransactionRef& transaction);

    // The transactions the queue holds (unfinished), in order.
    vmk::vector<PaymentTransactionRef> GetTransactions() const { return m_transactions; }

    // Test controls.
    // Outcomes of the next payments, in order; then purchased.
    void SetNextOutcomes(vmk::vector<Outcome> outcomes);
    // The date of the next transactions (seconds since 1970).
    void SetTransactionDate(double seconds) { m_date = seconds; }
    // A transaction the store reports on its own (a renewal, a restore).
    PaymentTransactionRef DeliverTransaction(PaymentTransaction transaction);
    // The oldest deferred payment is approved (purchased) or refused.
    void ResolveDeferred(Outcome outcome);
    void FailRestore(const PlatformError& error);
    void SimulateRestart();
    // Everything forgotten: transactions, observers, outcomes, records.
    void Reset();
    // Identifiers of the transactions finished, in order.
    const vmk::vector<vmk::string>& GetFinishedIdentifiers() const { return m_finished; }
    // Product identifiers of the payments added, in order.
    const vmk::vector<vmk::string>& GetPaymentsAdded() const { return m_paymentsAdded; }

private:
    PaymentQueue() = default;

    // Reports to the observers on the main queue's next turn.
    void PostUpdated(vmk::vector<PaymentTransactionRef> transactions);
    PaymentTransactionRef Settle(const vmk::string& productIdentifier, uint64_t paymentIdentity, Outcome outcome);
    bool IsObserver(PaymentTransactionObserver* pObserver) const;

    vmk::vector<PaymentTransactionObserver*> m_observers;
    vmk::vector<PaymentTransactionRef> m_transactions;
    // Unfinished transactions of an earlier run not yet reported in this one.
    vmk::vector<PaymentTransactionRef> m_toRedeliver;
    vmk::vector<std::pair<vmk::string, uint64_t>> m_deferredPayments;
    vmk::vector<Outcome> m_outcomes;
    vmk::vector<vmk::string> m_finished;
    vmk::vector<vmk::string> m_paymentsAdded;
    double m_date = 1700000000.0;
    uint64_t m_nextIdentifier = 1000000001;
    // Deliveries posted before a restart or reset are dropped.
    uint64_t m_generation = 0;
    uint64_t m_nextPaymentIdentity = 1;
};

} // namespace zun::platform
