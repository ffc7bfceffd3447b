#include "QuorlMobileLib/store/PurchaseHistory.h"

#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/store/MobileBillingComms.h"
#include "libs/codec/Base64.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/security/keychain/Keychain.h"
#include "platform/storekit/AppStoreReceipt.h"

#include <algorithm>

namespace zun {

namespace {

void WipeBytes(vmk::vector<uint8_t>& bytes)
{
    volatile uint8_t* pBytes = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        pBytes[i] = 0;
    }
    bytes.clear();
}

} // namespace

PurchaseHistory::PurchaseHistory(vmk::shared_ptr<MobileBillingComms> billingComms) :
    PurchaseHistory(std::move(billingComms), platform::Keychain::Default())
{
}

PurchaseHistory::PurchaseHistory(vmk::shared_ptr<MobileBillingComms> billingComms, platform::Keychain& keychain) :
    m_mobileBillingComms(std::move(billingComms)),
    m_keychain(keychain)
{
}

void PurchaseHistory::initializeIncompleteTransactions(IAPPurchaseWrapper& purchaseWrapper)
{
    purchaseWrapper.setIncompleteTransactionSignal(
        [this](const platform::PaymentTransactionRef& transaction) { addIncompleteTransaction(transaction); },
        [](const platform::PlatformError&) {});
}

void PurchaseHistory::addIncompleteTransaction(const platform::PaymentTransactionRef& transaction)
{
    if (!transaction ||
        std::find(m_incompleteTransactions.begin(), m_incompleteTransactions.end(), transaction) !=
            m_incompleteTransactions.end()) {
        return;
    }
    m_incompleteTransactions.push_back(transaction);
    if (transaction->m_transactionIdentifier) {
        m_incompleteTransactionIdentifiers.push_back(*transaction->m_transactionIdentifier);
    }
}

void PurchaseHistory::removeCompletedTransaction(const platform::PaymentTransactionRef& transaction)
{
    m_incompleteTransactions.erase(
        std::remove(m_incompleteTransactions.begin(), m_incompleteTransactions.end(), transaction),
        m_incompleteTransactions.end());
}

std::optional<vmk::string> PurchaseHistory::fetchTransactionReceipts() const
{
    std::optional<vmk::vector<uint8_t>> receipt = platform::ReadAppStoreReceipt();
    if (!receipt) {
        return std::nullopt;
    }
    vmk::string encoded;
    Base64::Instance().Encode(encoded, receipt->data(), receipt->size());
    WipeBytes(*receipt);
    return encoded;
}

void PurchaseHistory::productDiscountAvailable(std::function<void(bool eligible)> answer,
                                               std::function<void(const platform::PlatformError&)> sendError)
{
    std::optional<vmk::string> receipt = fetchTransactionReceipts();
    if (!receipt) {
        if (answer) {
            answer(true);
        }
        return;
    }
    Json::Value body(Json::objectValue);
    body["receipt"] = receipt->c_str();
    SecretText::Wipe(*receipt);
    m_mobileBillingComms->lookupTransactions(
        body,
        [answer](const vmk::shared_ptr<TransactionHistory>& history) {
            if (answer) {
                answer(history->isUserEligibleForOffer());
            }
        },
        std::move(sendError));
}

PurchaseTokenMap PurchaseHistory::getUnconsumedPurchaseTokens() const
{
    PurchaseTokenMap tokens;
    std::optional<vmk::vector<uint8_t>> data =
        m_keychain.CopyGenericPassword(platform::GetBundleIdentifier(), PURCHASE_TOKENS_KEY);
    if (!data) {
        return tokens;
    }
    Json::Value document;
    const bool parsed = MobileJson::Parse(data->data(), data->size(), document) && document.isObject();
    WipeBytes(*data);
    if (!parsed) {
        g_mobileLog.Warn("The stored purchase tokens are damaged; starting a new list");
        return tokens;
    }
    for (auto member = document.begin(); member != document.end(); ++member) {
        if (member->isString()) {
            tokens[vmk::string(member.name().c_str())] = vmk::string(member->asString().c_str());
        }
    }
    return tokens;
}

void PurchaseHistory::addToUnconsumedPurchaseTokens(std::string_view transactionIdentifier,
                                                    std::string_view purchaseToken)
{
    if (transactionIdentifier.empty() || purchaseToken.empty()) {
        return;
    }
    PurchaseTokenMap tokens = getUnconsumedPurchaseTokens();
    const vmk::string key(transactionIdentifier);
    if (tokens.find(key) == tokens.end()) {
        tokens[key] = vmk::string(purchaseToken);
        saveUnconsumedPurchaseToken(tokens);
    }
    WipeTokens(tokens);
}

void PurchaseHistory::removePurchaseTokens(std::string_view transactionIdentifier)
{
    PurchaseTokenMap tokens = getUnconsumedPurchaseTokens();
    const auto found = tokens.find(vmk::string(transactionIdentifier));
    if (found != tokens.end()) {
        SecretText::Wipe(found->second);
        tokens.erase(found);
        saveUnconsumedPurchaseToken(tokens);
    }
    WipeTokens(tokens);
}

void PurchaseHistory::saveUnconsumedPurchaseToken(const PurchaseTokenMap& tokens)
{
    Json::Value document(Json::objectValue);
    for (const auto& entry : tokens) {
        document[entry.first.c_str()] = entry.second.c_str();
    }
    vmk::string text = MobileJson::WritePretty(document);
    m_keychain.SetGenericPassword(platform::GetBundleIdentifier(), PURCHASE_TOKENS_KEY,
                                  reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                  platform::KeychainAccessibility::AFTER_FIRST_UNLOCK);
    SecretText::Wipe(text);
}

void PurchaseHistory::WipeTokens(PurchaseTokenMap& tokens)
{
    for (auto& entry : tokens) {
        SecretText::Wipe(entry.second);
    }
    tokens.clear();
}

} // namespace zun
