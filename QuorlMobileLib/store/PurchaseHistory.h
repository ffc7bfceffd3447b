#pragma once
// What the store left between runs: the purchased transactions the payment
// queue reports outside a purchase of this run (incomplete transactions),
// the receipt, the introductory-offer eligibility, and the billing purchase
// tokens of purchases not yet completed.
//
// The tokens live in the keychain item "purchase_tokens_key" (one JSON
// object of transaction identifier to purchase token, pretty-printed). An
// entry stays until its transaction is finished, across restarts, so a
// purchase whose completion failed is completed later with its own token.
// Contents that do not parse are replaced by a fresh map (with a warning)
// at the next write. Tokens and the receipt are wiped after use and never
// logged. Main thread.

#include "QuorlMobileLib/store/IAPPurchaseWrapper.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/storekit/PaymentTransaction.h"

#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace zun {

class MobileBillingComms;

namespace platform {
class Keychain;
}

// Transaction identifier to purchase token. Wipe with PurchaseHistory::WipeTokens.
using PurchaseTokenMap = std::map<vmk::string, vmk::string>;

class PurchaseHistory {
public:
    static constexpr std::string_view PURCHASE_TOKENS_KEY = "purchase_tokens_key";

    // initWithMobileBillingComms: (the process's keychain unless another is
    // given).
    explicit PurchaseHistory(vmk::shared_ptr<MobileBillingComms> billingComms);
    PurchaseHistory(vmk::shared_ptr<MobileBillingComms> billingComms, platform::Keychain& keychain);

    void initializeIncompleteTransactions(IAPPurchaseWrapper& purchaseWrapper);
    bool isIncompleteTransactions() const { return !m_incompleteTransactions.empty(); }
    const vmk::vector<platform::PaymentTransactionRef>& getIncompleteTransactions() const
    {
        return m_incompleteTransactions;
    }
    void removeCompletedTransaction(const platform::PaymentTransactionRef& transaction);
    // A purchased transaction left unfinished (its completion failed) joins
    // the list, once.
    void addIncompleteTransaction(const platform::PaymentTransactionRef& transaction);
    const vmk::vector<vmk::string>& incompleteTransactionIdentifiers() const
    {
        return m_incompleteTransactionIdentifiers;
    }

    // The receipt in standard base64, or none.
    std::optional<vmk::string> fetchTransactionReceipts() const;
    // True without a receipt; else the billing lookup's answer.
    void productDiscountAvailable(std::function<void(bool eligible)> answer,
                                  std::function<void(const platform::PlatformError&)> sendError);

    // Every stored entry (an empty map when there is none or it is damaged).
    PurchaseTokenMap getUnconsumedPurchaseTokens() const;
    // Adds the entry unless the identifier has one; both must be non-empty.
    void addToUnconsumedPurchaseTokens(std::string_view transactionIdentifier, std::string_view purchaseToken);
    void removePurchaseTokens(std::string_view transactionIdentifier);
    void saveUnconsumedPurchaseToken(const PurchaseTokenMap& tokens);

    static void WipeTokens(PurchaseTokenMap& tokens);

private:
    vmk::vector<platform::PaymentTransactionRef> m_incompleteTransactions;
    vmk::vector<vmk::string> m_incompleteTransactionIdentifiers;
    vmk::shared_ptr<MobileBillingComms> m_mobileBillingComms;
    platform::Keychain& m_keychain;
};

} // namespace zun
