#pragma once
// One payment as the store's queue reports it. A transaction object stays
// the same object while the queue holds it in one run; after a restart the
// store reports an unfinished one again as a new object with the same
// values.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <optional>

namespace zun::platform {

enum class PaymentTransactionState : int64_t {
    PURCHASING = 0,
    PURCHASED = 1,
    FAILED = 2,
    RESTORED = 3,
    DEFERRED = 4,
};

struct PaymentTransaction {
    PaymentTransactionState m_state = PaymentTransactionState::PURCHASING;
    // None while purchasing or deferred.
    std::optional<vmk::string> m_transactionIdentifier;
    // Seconds since 1970 (UTC); none while purchasing or deferred.
    std::optional<double> m_transactionDate;
    // The payment's product.
    vmk::string m_productIdentifier;
    // Which payment of this run the transaction belongs to (what AddPayment
    // returned); 0 for one the store started on its own or an earlier run
    // left.
    uint64_t m_paymentIdentity = 0;
    // Failed transactions only.
    std::optional<PlatformError> m_error;
    // Renewals and restores: the subscription's first purchase.
    vmk::shared_ptr<const PaymentTransaction> m_originalTransaction;
};

using PaymentTransactionRef = vmk::shared_ptr<const PaymentTransaction>;

} // namespace zun::platform
