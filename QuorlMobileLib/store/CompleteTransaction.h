#pragma once
// One entry of the billing completion's reply: a store transaction the
// service has recorded, with its date (milliseconds since 1970 as decimal
// text).

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <json/value.h>

#include <cstdint>
#include <optional>

namespace zun {

class CompleteTransaction {
public:
    CompleteTransaction() = default;
    // initWithIntroPricePeriod:productId:transactionDate:transactionIdentifier:trialPeriod:
    CompleteTransaction(bool introPricePeriod, std::optional<vmk::string> productId,
                        std::optional<vmk::string> transactionDate, std::optional<vmk::string> transactionIdentifier,
                        bool trialPeriod);
    static vmk::shared_ptr<CompleteTransaction> initCompleteTransactionFromDictionary(const Json::Value& object);

    bool introPricePeriod() const { return m_introPricePeriod; }
    bool trialPeriod() const { return m_trialPeriod; }
    const std::optional<vmk::string>& productId() const { return m_productId; }
    const std::optional<vmk::string>& transactionDate() const { return m_transactionDate; }
    const std::optional<vmk::string>& transactionIdentifier() const { return m_transactionIdentifier; }
    // The date as a 64-bit integer: its leading decimal value, 0 when it has
    // none, saturated.
    int64_t transactionDateValue() const;

    void setIntroPricePeriod(bool value) { m_introPricePeriod = value; }
    void setTrialPeriod(bool value) { m_trialPeriod = value; }
    void setProductId(std::optional<vmk::string> value) { m_productId = std::move(value); }
    void setTransactionDate(std::optional<vmk::string> value) { m_transactionDate = std::move(value); }
    void setTransactionIdentifier(std::optional<vmk::string> value) { m_transactionIdentifier = std::move(value); }

private:
    bool m_introPricePeriod = false;
    bool m_trialPeriod = false;
    std::optional<vmk::string> m_productId;
    std::optional<vmk::string> m_transactionDate;
    std::optional<vmk::string> m_transactionIdentifier;
};

} // namespace zun
