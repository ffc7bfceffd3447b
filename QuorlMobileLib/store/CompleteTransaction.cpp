#include "QuorlMobileLib/store/CompleteTransaction.h"

#include "QuorlMobileLib/store/StoreModelReader.h"

#include <limits>
#include <string>

namespace zun {

CompleteTransaction::CompleteTransaction(bool introPricePeriod, std::optional<vmk::string> productId,
                                         std::optional<vmk::string> transactionDate,
                                         std::optional<vmk::string> transactionIdentifier, bool trialPeriod) :
    m_introPricePeriod(introPricePeriod),
    m_trialPeriod(trialPeriod),
    m_productId(std::move(productId)),
    m_transactionDate(std::move(transactionDate)),
    m_transactionIdentifier(std::move(transactionIdentifier))
{
}

vmk::shared_ptr<CompleteTransaction>
CompleteTransaction::initCompleteTransactionFromDictionary(const Json::Value& object)
{
    auto transaction = vmk::make_shared<CompleteTransaction>();
    if (!object.isObject()) {
        return transaction;
    }
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string name = member.name();
        const char* pKey = name.c_str();
        if (name == "introPricePeriod") {
            StoreModelReader::Flag(*member, transaction->m_introPricePeriod, pKey);
        } else if (name == "trialPeriod") {
            StoreModelReader::Flag(*member, transaction->m_trialPeriod, pKey);
        } else if (name == "productId") {
            StoreModelReader::Text(*member, transaction->m_productId, pKey);
        } else if (name == "transactionDate") {
            StoreModelReader::Text(*member, transaction->m_transactionDate, pKey);
        } else if (name == "transactionIdentifier") {
            StoreModelReader::Text(*member, transaction->m_transactionIdentifier, pKey);
        } else {
            StoreModelReader::UnknownKey("Unknown Complete Transaction key: ", member);
        }
    }
    return transaction;
}

int64_t CompleteTransaction::transactionDateValue() const
{
    if (!m_transactionDate) {
        return 0;
    }
    // As the platform reads a text as a 64-bit integer: leading blanks, a
    // sign, then digits up to the first other character.
    const vmk::string& text = *m_transactionDate;
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    uint64_t magnitude = 0;
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    return static_cast<int64_t>(magnitude);
}

} // namespace zun
