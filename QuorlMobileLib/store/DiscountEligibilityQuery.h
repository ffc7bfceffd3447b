#pragma once
// Asks once, in the background, whether the user may take introductory
// offers; the facade polls the two flags, which the answer sets from the
// main queue (atomics: the poller may be elsewhere).

#include <atomic>
#include <memory>

namespace zun {

class PurchaseHistory;

class DiscountEligibilityQuery {
public:
    void beginDiscountEligibilityQuery(PurchaseHistory& purchaseHistory);
    bool queryCompleted() const { return m_queryCompleted->load(std::memory_order_acquire); }
    bool eligibleForDiscount() const { return m_eligibleForDiscount->load(std::memory_order_acquire); }

private:
    // Shared with the answer, which may come after the query is replaced.
    std::shared_ptr<std::atomic<bool>> m_queryCompleted = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_eligibleForDiscount = std::make_shared<std::atomic<bool>>(false);
};

} // namespace zun
