#include "QuorlMobileLib/store/CompletedTransactions.h"

#include "QuorlMobileLib/store/StoreModelReader.h"

#include <string>

namespace zun {

CompletedTransactions::CompletedTransactions(std::optional<vmk::string> status,
                                             vmk::vector<vmk::shared_ptr<CompleteTransaction>> paymentTransactions) :
    m_status(std::move(status)),
    m_paymentTransactions(std::move(paymentTransactions))
{
}

vmk::shared_ptr<CompletedTransactions> CompletedTransactions::initWithDictionary(const Json::Value& object)
{
    auto reply = vmk::make_shared<CompletedTransactions>();
    if (!object.isObject()) {
        return reply;
    }
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string name = member.name();
        if (name == "status") {
            StoreModelReader::Text(*member, reply->m_status, name.c_str());
        } else if (name == "paymentTransactions") {
            reply->loadCompleteTransactionsFromArray(*member);
        } else {
            StoreModelReader::UnknownKey("Unknown Completed Transactions Key: ", member);
        }
    }
    return reply;
}

void CompletedTransactions::loadCompleteTransactionsFromArray(const Json::Value& array)
{
    if (!array.isArray()) {
        return;
    }
    for (const Json::Value& element : array) {
        if (element.isObject()) {
            m_paymentTransactions.push_back(CompleteTransaction::initCompleteTransactionFromDictionary(element));
        }
    }
}

} // namespace zun
