#include "QuorlMobileLib/store/InitiatePaymentResponse.h"

#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/store/StoreModelReader.h"

#include <string>

namespace zun {

InitiatePaymentResponse::InitiatePaymentResponse(std::optional<vmk::string> initiateStatus,
                                                 std::optional<vmk::string> purchaseToken) :
    m_initiateStatus(std::move(initiateStatus)),
    m_purchaseToken(std::move(purchaseToken))
{
}

InitiatePaymentResponse::~InitiatePaymentResponse()
{
    if (m_purchaseToken) {
        SecretText::Wipe(*m_purchaseToken);
    }
}

void InitiatePaymentResponse::setPurchaseToken(std::optional<vmk::string> value)
{
    if (m_purchaseToken) {
        SecretText::Wipe(*m_purchaseToken);
    }
    m_purchaseToken = std::move(value);
}

vmk::shared_ptr<InitiatePaymentResponse> InitiatePaymentResponse::initWithDictionary(const Json::Value& object)
{
    auto reply = vmk::make_shared<InitiatePaymentResponse>();
    if (!object.isObject()) {
        return reply;
    }
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string name = member.name();
        if (name == "initiateStatus") {
            StoreModelReader::Text(*member, reply->m_initiateStatus, name.c_str());
        } else if (name == "purchaseToken") {
            StoreModelReader::Text(*member, reply->m_purchaseToken, name.c_str());
        } else {
            StoreModelReader::UnknownKey("Unknown Initiate Payment Response Key: ", member);
        }
    }
    return reply;
}

} // namespace zun
