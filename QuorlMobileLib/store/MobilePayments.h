#pragma once
// The in-app store's logic: the catalogue (the billing shop document joined
// with the platform store's products and the introductory-offer
// eligibility), purchases (billing initiate, store payment, billing
// completion with the receipt), the completion of transactions an earlier
// attempt left, and the catalogue questions of the engine and the store
// screens by category and product index.
//
// A purchase succeeds only once billing has listed its transaction and the
// transaction is finished; anything else fails once (1605 when billing did
// not confirm, 1606 for a product not in the catalogue, or the underlying
// error) and leaves an unfinished transaction pending, its purchase token
// kept, for applyPendingTransactions. Nothing is granted here: the game's
// servers grant what billing recorded. When fetches overlap, the catalogue
// of the one started last wins.
//
// Held in a shared pointer: flows that outlive the object end quietly.
// Main thread.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "QuorlMobileLib/store/CompletedTransactions.h"
#include "QuorlMobileLib/store/PurchaseHistory.h"
#include "QuorlMobileLib/store/QuorlCategory.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/decimal/DecimalNumber.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/storekit/PaymentTransaction.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class IAPProductsWrapper;
class IAPPurchaseWrapper;
class MobileBillingComms;

class MobilePayments : public vmk::enable_shared_from_this<MobilePayments> {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const platform::PlatformError& error)>;
    // Half the window (in milliseconds) in which a billing entry's date
    // matches a renewal's.
    static constexpr int64_t MATCH_WINDOW_MS = 43200 * 1000;

    // initWithConfiguration:mobileBillingComms:purchaseHistory:IAPProductsWrapper:IAPPurchaseWrapper:
    MobilePayments(vmk::shared_ptr<const MobileAuthConfiguration> config,
                   vmk::shared_ptr<MobileBillingComms> billingComms, vmk::shared_ptr<PurchaseHistory> purchaseHistory,
                   vmk::shared_ptr<IAPProductsWrapper> productsWrapper,
                   vmk::shared_ptr<IAPPurchaseWrapper> purchaseWrapper);

    void fetchCategories(Success onSuccess, Failure onFailure);
    void purchaseItem(std::string_view productId, Success onSuccess, Failure onFailure);
    void applyPendingTransactions(Success onSuccess, Failure onFailure);
    // Completes the signed-in account's incomplete subscription
    // transactions; the answer is true when incomplete transactions remain.
    void filterAndApplyPendingTransactions(std::function<void(bool remain)> onResult);
    bool isIncompleteTransactions() const;
    const vmk::vector<vmk::shared_ptr<QuorlCategory>>& getCategories() const { return m_categories; }

    int32_t getCategoryCount() const;
    int32_t getCategoryID(int32_t categoryIndex) const;
    int32_t getIndexForCategoryID(int64_t categoryID) const;
    int32_t getIndexForCategoryName(std::string_view name) const;
    vmk::string getCategoryNameForCategoryIndex(int32_t categoryIndex) const;
    vmk::string getCategoryNameForCategoryID(int64_t categoryID) const;
    vmk::string getCategoryDescription(int32_t categoryIndex) const;
    int32_t getProductCount(int32_t categoryIndex) const;
    bool isProductAvailable(int32_t categoryIndex, int32_t productIndex) const;
    bool isProductRecommended(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductID(int32_t categoryIndex, int32_t productIndex) const;
    // "title subtitle"; an absent part counts as empty.
    vmk::string getProductName(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductType(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductPrice(int32_t categoryIndex, int32_t productIndex) const;
    platform::DecimalNumber getProductPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductCurrencyCode(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductIntroductoryPrice(int32_t categoryIndex, int32_t productIndex) const;
    platform::DecimalNumber getProductIntroductoryPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex) const;
    int32_t getProductIntroductoryPriceDiscount(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductFreeTrialPeriod(int32_t categoryIndex, int32_t productIndex) const;
    const QuorlProduct* getProductForCategory(int32_t categoryIndex, int32_t productIndex) const;

    // Joins the categories with the store's products: unknown products and
    // then empty categories are removed; the result replaces the catalogue.
    void mergeProductsFromApple(vmk::vector<vmk::shared_ptr<QuorlCategory>> categories,
                                const vmk::vector<platform::StoreProductRef>& skProducts, bool discountEligibility);
    void sendPurchaseToBilling(const vmk::vector<platform::PaymentTransactionRef>& transactions,
                               std::string_view purchaseType, const PurchaseTokenMap& purchaseTokenMap,
                               Success onSuccess, Failure onFailure);
    // Finishes every transaction of the list that the reply lists; returns
    // those.
    vmk::vector<platform::PaymentTransactionRef>
    completeTransactions(const CompletedTransactions& reply,
                         const vmk::vector<platform::PaymentTransactionRef>& transactions);
    void completeTransaction(const platform::PaymentTransactionRef& transaction);

private:
    using Completed = std::function<void(const vmk::vector<platform::PaymentTransactionRef>& finished)>;
    void SendToBilling(const vmk::vector<platform::PaymentTransactionRef>& transactions, std::string_view purchaseType,
                       const PurchaseTokenMap* pPurchaseTokenMap, Completed onCompleted, Failure onFailure);
    void OnPurchased(const platform::PaymentTransactionRef& transaction, const vmk::string& purchaseToken,
                     Success onSuccess, Failure onFailure);
    const QuorlCategory* CategoryAt(int32_t categoryIndex) const;

    vmk::vector<vmk::shared_ptr<QuorlCategory>> m_categories;
    vmk::shared_ptr<MobileBillingComms> m_mobileBillingComms;
    vmk::shared_ptr<const MobileAuthConfiguration> m_mobileAuthConfig;
    vmk::shared_ptr<PurchaseHistory> m_purchaseHistory;
    vmk::shared_ptr<IAPProductsWrapper> m_IAPProductsWrapper;
    vmk::shared_ptr<IAPPurchaseWrapper> m_IAPPurchaseWrapper;
    vmk::vector<platform::PaymentTransactionRef> m_nonActionableTransactions;
    vmk::vector<platform::PaymentTransactionRef> m_actionableTransactions;
    // Counts fetches, so that only the last one started fills the catalogue.
    uint64_t m_fetchGeneration = 0;
};

} // namespace zun
