#pragma once
// One entry of the billing lookup's reply: a subscription of the receipt,
// whether it has used its trial or introductory price, and whether it
// belongs to the signed-in account.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <json/value.h>

#include <optional>

namespace zun {

class PurchaseLookup {
public:
    PurchaseLookup() = default;
    // initWithOrginalTransactionId:productId:trialPeriod:introPricePeriod:authUser:
    PurchaseLookup(std::optional<vmk::string> originalTransactionId, std::optional<vmk::string> productId,
                   bool trialPeriod, bool introPricePeriod, bool authUser);
    static vmk::shared_ptr<PurchaseLookup> initPurchaseLookupFromDictionary(const Json::Value& object);

    bool trialPeriod() const { return m_trialPeriod; }
    bool introPricePeriod() const { return m_introPricePeriod; }
    bool authUser() const { return m_authUser; }
    const std::optional<vmk::string>& originalTransactionId() const { return m_originalTransactionId; }
    const std::optional<vmk::string>& productId() const { return m_productId; }
    void setTrialPeriod(bool value) { m_trialPeriod = value; }
    void setIntroPricePeriod(bool value) { m_introPricePeriod = value; }
    void setAuthUser(bool value) { m_authUser = value; }
    void setOriginalTransactionId(std::optional<vmk::string> value) { m_originalTransactionId = std::move(value); }
    void setProductId(std::optional<vmk::string> value) { m_productId = std::move(value); }

private:
    bool m_trialPeriod = false;
    bool m_introPricePeriod = false;
    bool m_authUser = false;
    std::optional<vmk::string> m_originalTransactionId;
    std::optional<vmk::string> m_productId;
};

} // namespace zun
