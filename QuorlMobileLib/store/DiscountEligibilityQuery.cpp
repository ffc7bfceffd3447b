#include "QuorlMobileLib/store/DiscountEligibilityQuery.h"

#include "QuorlMobileLib/store/PurchaseHistory.h"

namespace zun {

void DiscountEligibilityQuery::beginDiscountEligibilityQuery(PurchaseHistory& purchaseHistory)
{
    m_queryCompleted->store(false, std::memory_order_release);
    m_eligibleForDiscount->store(false, std::memory_order_release);
    auto completed = m_queryCompleted;
    auto eligible = m_eligibleForDiscount;
    purchaseHistory.productDiscountAvailable(
        [completed, eligible](bool answer) {
            eligible->store(answer, std::memory_order_release);
            completed->store(true, std::memory_order_release);
        },
        [completed, eligible](const platform::PlatformError&) {
            eligible->store(false, std::memory_order_release);
            completed->store(true, std::memory_order_release);
        });
}

} // namespace zun
