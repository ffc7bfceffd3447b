#pragma once
// The billing lookup's reply: the receipt's subscriptions, which tell
// whether the user may still take an introductory offer and which
// subscriptions belong to the signed-in account.

#include "QuorlMobileLib/store/PurchaseLookup.h"

#include <string_view>

namespace zun {

class TransactionHistory {
public:
    TransactionHistory() = default;
    // initWithStatus:transactionHistory:
    TransactionHistory(std::optional<vmk::string> status, vmk::vector<vmk::shared_ptr<PurchaseLookup>> history);
    static vmk::shared_ptr<TransactionHistory> initWithDictionary(const Json::Value& object);

    const std::optional<vmk::string>& status() const { return m_status; }
    const vmk::vector<vmk::shared_ptr<PurchaseLookup>>& transactionHistory() const { return m_transactionHistory; }
    void setStatus(std::optional<vmk::string> value) { m_status = std::move(value); }
    void loadPurchaseHistoryFromArray(const Json::Value& array);

    // No subscription has used a trial or an introductory price.
    bool isUserEligibleForOffer() const;
    // A subscription of the signed-in account started with that transaction.
    bool isSubForCurrentUser(std::string_view originalTransactionId) const;

private:
    std::optional<vmk::string> m_status;
    vmk::vector<vmk::shared_ptr<PurchaseLookup>> m_transactionHistory;
};

} // namespace zun
