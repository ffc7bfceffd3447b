#pragma once
// The billing completion's reply: a status ("ERROR" when the service
// refused) and the transactions it recorded.

#include "QuorlMobileLib/store/CompleteTransaction.h"

namespace zun {

class CompletedTransactions {
public:
    CompletedTransactions() = default;
    // initWithStatus:paymentTransactions:
    CompletedTransactions(std::optional<vmk::string> status,
                          vmk::vector<vmk::shared_ptr<CompleteTransaction>> paymentTransactions);
    static vmk::shared_ptr<CompletedTransactions> initWithDictionary(const Json::Value& object);

    const std::optional<vmk::string>& status() const { return m_status; }
    const vmk::vector<vmk::shared_ptr<CompleteTransaction>>& paymentTransactions() const
    {
        return m_paymentTransactions;
    }
    void setStatus(std::optional<vmk::string> value) { m_status = std::move(value); }
    void loadCompleteTransactionsFromArray(const Json::Value& array);

private:
    std::optional<vmk::string> m_status;
    vmk::vector<vmk::shared_ptr<CompleteTransaction>> m_paymentTransactions;
};

} // namespace zun
