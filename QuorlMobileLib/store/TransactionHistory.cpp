#include "QuorlMobileLib/store/TransactionHistory.h"

#include "QuorlMobileLib/store/StoreModelReader.h"

#include <string>

namespace zun {

TransactionHistory::TransactionHistory(std::optional<vmk::string> status,
                                       vmk::vector<vmk::shared_ptr<PurchaseLookup>> history) :
    m_status(std::move(status)),
    m_transactionHistory(std::move(history))
{
}

vmk::shared_ptr<TransactionHistory> TransactionHistory::initWithDictionary(const Json::Value& object)
{
    auto reply = vmk::make_shared<TransactionHistory>();
    if (!object.isObject()) {
        return reply;
    }
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string name = member.name();
        if (name == "status") {
            StoreModelReader::Text(*member, reply->m_status, name.c_str());
        } else if (name == "autoRenewable") {
            reply->loadPurchaseHistoryFromArray(*member);
        } else {
            StoreModelReader::UnknownKey("Unknown Purchase History Key: ", member);
        }
    }
    return reply;
}

void TransactionHistory::loadPurchaseHistoryFromArray(const Json::Value& array)
{
    if (!array.isArray()) {
        return;
    }
    for (const Json::Value& element : array) {
        if (element.isObject()) {
            m_transactionHistory.push_back(PurchaseLookup::initPurchaseLookupFromDictionary(element));
        }
    }
}

bool TransactionHistory::isUserEligibleForOffer() const
{
    for (const auto& lookup : m_transactionHistory) {
        if (lookup->trialPeriod() || lookup->introPricePeriod()) {
            return false;
        }
    }
    return true;
}

bool TransactionHistory::isSubForCurrentUser(std::string_view originalTransactionId) const
{
    for (const auto& lookup : m_transactionHistory) {
        if (lookup->authUser() && lookup->originalTransactionId() &&
            std::string_view(*lookup->originalTransactionId()) == originalTransactionId) {
            return true;
        }
    }
    return false;
}

} // namespace zun
