#include "QuorlMobileLib/store/PurchaseLookup.h"

#include "QuorlMobileLib/store/StoreModelReader.h"

#include <string>

namespace zun {

PurchaseLookup::PurchaseLookup(std::optional<vmk::string> originalTransactionId, std::optional<vmk::string> productId,
                               bool trialPeriod, bool introPricePeriod, bool authUser) :
    m_trialPeriod(trialPeriod),
    m_introPricePeriod(introPricePeriod),
    m_authUser(authUser),
    m_originalTransactionId(std::move(originalTransactionId)),
    m_productId(std::move(productId))
{
}

vmk::shared_ptr<PurchaseLookup> PurchaseLookup::initPurchaseLookupFromDictionary(const Json::Value& object)
{
    auto lookup = vmk::make_shared<PurchaseLookup>();
    if (!object.isObject()) {
        return lookup;
    }
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string name = member.name();
        const char* pKey = name.c_str();
        if (name == "trialPeriod") {
            StoreModelReader::Flag(*member, lookup->m_trialPeriod, pKey);
        } else if (name == "introPricePeriod") {
            StoreModelReader::Flag(*member, lookup->m_introPricePeriod, pKey);
        } else if (name == "authUser") {
            StoreModelReader::Flag(*member, lookup->m_authUser, pKey);
        } else if (name == "originalTransactionId") {
            StoreModelReader::Text(*member, lookup->m_originalTransactionId, pKey);
        } else if (name == "productId") {
            StoreModelReader::Text(*member, lookup->m_productId, pKey);
        } else {
            StoreModelReader::UnknownKey("Unknown Purchase Lookup Key: ", member);
        }
    }
    return lookup;
}

} // namespace zun
