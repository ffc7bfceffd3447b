#include "platform/storekit/PaymentQueue.h"

#include "platform/dispatch/queue/MainQueue.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace zun::platform {

PaymentQueue& PaymentQueue::Default()
{
    static PaymentQueue s_queue;
    return s_queue;
}

bool PaymentQueue::IsObserver(PaymentTransactionObserver* pObserver) const
{
    return std::find(m_observers.begin(), m_observers.end(), pObserver) != m_observers.end();
}

void PaymentQueue::AddTransactionObserver(PaymentTransactionObserver* pObserver)
{
    if (pObserver == nullptr || IsObserver(pObserver)) {
        return;
    }
    m_observers.push_back(pObserver);
    // The store reports what an earlier run left unfinished once an observer
    // is there to hear it.
    if (!m_toRedeliver.empty()) {
        vmk::vector<PaymentTransactionRef> pending = std::move(m_toRedeliver);
        m_toRedeliver.clear();
        PostUpdated(std::move(pending));
    }
}

void PaymentQueue::RemoveTransactionObserver(PaymentTransactionObserver* pObserver)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), pObserver), m_observers.end());
}

void PaymentQueue::PostUpdated(vmk::vector<PaymentTransactionRef> transactions)
{
    DispatchToMain([this, generation = m_generation, transactions = std::move(transactions)] {
        if (generation != m_generation) {
            return;
        }
        // A copy: an observer may add or remove observers while it hears.
        const vmk::vector<PaymentTransactionObserver*> observers = m_observers;
        for (PaymentTransactionObserver* pObserver : observers) {
            if (IsObserver(pObserver)) {
                pObserver->PaymentQueueUpdatedTransactions(*this, transactions);
            }
        }
    });
}

PaymentTransactionRef PaymentQueue::Settle(const vmk::string& productIdentifier, uint64_t paymentIdentity,
                                           Outcome outcome)
{
    PaymentTransaction transaction;
    transaction.m_productIdentifier = productIdentifier;
    transaction.m_paymentIdentity = paymentIdentity;
    switch (outcome) {
    case Outcome::PURCHASED: {
        char identifier[32];
        std::snprintf(identifier, sizeof(identifier), "%" PRIu64, m_nextIdentifier++);
        transaction.m_state = PaymentTransactionState::PURCHASED;
        transaction.m_transactionIdentifier = vmk::string(identifier);
        transaction.m_transactionDate = m_date;
        break;
    }
    case Outcome::FAILED:
        transaction.m_state = PaymentTransactionState::FAILED;
        transaction.m_error =
            PlatformError(ERROR_DOMAIN, ERROR_UNKNOWN, {{"NSLocalizedDescription", "Cannot connect to the store"}});
        break;
    case Outcome::CANCELLED:
        transaction.m_state = PaymentTransactionState::FAILED;
        transaction.m_error =
            PlatformError(ERROR_DOMAIN, ERROR_PAYMENT_CANCELLED, {{"NSLocalizedDescription", "Payment cancelled"}});
        break;
    case Outcome::DEFERRED:
        transaction.m_state = PaymentTransactionState::DEFERRED;
        m_deferredPayments.emplace_back(productIdentifier, paymentIdentity);
        break;
    }
    PaymentTransactionRef settled = vmk::make_shared<const PaymentTransaction>(std::move(transaction));
    if (outcome != Outcome::DEFERRED) {
        m_transactions.push_back(settled);
    }
    return settled;
}

uint64_t PaymentQueue::AddPayment(const StoreProduct& product)
{
    const uint64_t identity = m_nextPaymentIdentity++;
    m_paymentsAdded.push_back(product.m_productIdentifier);
    Outcome outcome = Outcome::PURCHASED;
    if (!m_outcomes.empty()) {
        outcome = m_outcomes.front();
        m_outcomes.erase(m_outcomes.begin());
    }
    PaymentTransaction purchasing;
    purchasing.m_productIdentifier = product.m_productIdentifier;
    purchasing.m_paymentIdentity = identity;
    PostUpdated({vmk::make_shared<const PaymentTransaction>(std::move(purchasing))});
    PostUpdated({Settle(product.m_productIdentifier, identity, outcome)});
    return identity;
}

void PaymentQueue::FinishTransaction(const PaymentTransactionRef& transaction)
{
    // Purchasing and deferred transactions cannot be finished.
    if (!transaction || transaction->m_state == PaymentTransactionState::PURCHASING ||
        transaction->m_state == PaymentTransactionState::DEFERRED) {
        return;
    }
    const auto found = std::find(m_transactions.begin(), m_transactions.end(), transaction);
    if (found == m_transactions.end()) {
        return;
    }
    m_transactions.erase(found);
    m_finished.push_back(transaction->m_transactionIdentifier.value_or(vmk::string()));
    DispatchToMain([this, generation = m_generation, transaction] {
        if (generation != m_generation) {
            return;
        }
        const vmk::vector<PaymentTransactionObserver*> observers = m_observers;
        for (PaymentTransactionObserver* pObserver : observers) {
            if (IsObserver(pObserver)) {
                pObserver->PaymentQueueRemovedTransactions(*this, {transaction});
            }
        }
    });
}

void PaymentQueue::SetNextOutcomes(vmk::vector<Outcome> outcomes)
{
    m_outcomes = std::move(outcomes);
}

PaymentTransactionRef PaymentQueue::DeliverTransaction(PaymentTransaction transaction)
{
    if (!transaction.m_transactionIdentifier &&
        (transaction.m_state == PaymentTransactionState::PURCHASED ||
         transaction.m_state == PaymentTransactionState::RESTORED)) {
        char identifier[32];
        std::snprintf(identifier, sizeof(identifier), "%" PRIu64, m_nextIdentifier++);
        transaction.m_transactionIdentifier = vmk::string(identifier);
    }
    if (!transaction.m_transactionDate) {
        transaction.m_transactionDate = m_date;
    }
    PaymentTransactionRef delivered = vmk::make_shared<const PaymentTransaction>(std::move(transaction));
    if (delivered->m_state != PaymentTransactionState::PURCHASING &&
        delivered->m_state != PaymentTransactionState::DEFERRED) {
        m_transactions.push_back(delivered);
    }
    PostUpdated({delivered});
    return delivered;
}

void PaymentQueue::ResolveDeferred(Outcome outcome)
{
    if (m_deferredPayments.empty()) {
        return;
    }
    const auto payment = m_deferredPayments.front();
    m_deferredPayments.erase(m_deferredPayments.begin());
    PostUpdated({Settle(payment.first, payment.second, outcome)});
}

void PaymentQueue::FailRestore(const PlatformError& error)
{
    DispatchToMain([this, generation = m_generation, error] {
        if (generation != m_generation) {
            return;
        }
        const vmk::vector<PaymentTransactionObserver*> observers = m_observers;
        for (PaymentTransactionObserver* pObserver : observers) {
            if (IsObserver(pObserver)) {
                pObserver->PaymentQueueRestoreCompletedTransactionsFailed(*this, error);
            }
        }
    });
}

void PaymentQueue::SimulateRestart()
{
    ++m_generation;
    m_observers.clear();
    m_toRedeliver.clear();
    vmk::vector<PaymentTransactionRef> kept;
    for (const PaymentTransactionRef& transaction : m_transactions) {
        // Failed transactions do not outlive the run that reported them.
        if (transaction->m_state == PaymentTransactionState::FAILED) {
            continue;
        }
        PaymentTransaction copy = *transaction;
        // The payment objects of the earlier run are gone.
        copy.m_paymentIdentity = 0;
        PaymentTransactionRef again = vmk::make_shared<const PaymentTransaction>(std::move(copy));
        kept.push_back(again);
        m_toRedeliver.push_back(again);
    }
    m_transactions = std::move(kept);
}

void PaymentQueue::Reset()
{
    ++m_generation;
    m_observers.clear();
    m_transactions.clear();
    m_toRedeliver.clear();
    m_deferredPayments.clear();
    m_outcomes.clear();
    m_finished.clear();
    m_paymentsAdded.clear();
    m_date = 1700000000.0;
}

} // namespace zun::platform
