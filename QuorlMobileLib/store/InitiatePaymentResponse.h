#pragma once
// The billing initiate call's reply: whether the service accepted the
// purchase ("FAILURE" when it refused) and its token for the purchase. The
// token is a secret: it is wiped with the object and never logged.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <json/value.h>

#include <optional>

namespace zun {

class InitiatePaymentResponse {
public:
    InitiatePaymentResponse() = default;
    // initWithInitiateStatus:purchaseToken:
    InitiatePaymentResponse(std::optional<vmk::string> initiateStatus, std::optional<vmk::string> purchaseToken);
    ~InitiatePaymentResponse();
    InitiatePaymentResponse(const InitiatePaymentResponse&) = delete;
    InitiatePaymentResponse& operator=(const InitiatePaymentResponse&) = delete;
    static vmk::shared_ptr<InitiatePaymentResponse> initWithDictionary(const Json::Value& object);

    const std::optional<vmk::string>& initiateStatus() const { return m_initiateStatus; }
    const std::optional<vmk::string>& purchaseToken() const { return m_purchaseToken; }
    void setInitiateStatus(std::optional<vmk::string> value) { m_initiateStatus = std::move(value); }
    void setPurchaseToken(std::optional<vmk::string> value);

private:
    std::optional<vmk::string> m_initiateStatus;
    std::optional<vmk::string> m_purchaseToken;
};

} // namespace zun
