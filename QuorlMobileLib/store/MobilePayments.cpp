#include "QuorlMobileLib/store/MobilePayments.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/store/IAPProductsWrapper.h"
#include "QuorlMobileLib/store/IAPPurchaseWrapper.h"
#include "QuorlMobileLib/store/MobileBillingComms.h"
#include "QuorlMobileLib/store/VendorIdentifier.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace zun {

namespace {

platform::PlatformError PurchaseFailed()
{
    return MakeMobileError(MobileErrorCode::PURCHASE_FAILED);
}

// Case-insensitive equality by Unicode case folding.
bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    UChar wideA[256];
    UChar wideB[256];
    int32_t lengthA = 0;
    int32_t lengthB = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(wideA, 256, &lengthA, a.data(), static_cast<int32_t>(a.size()), &status);
    u_strFromUTF8(wideB, 256, &lengthB, b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status) || lengthA > 256 || lengthB > 256) {
        return a == b;
    }
    status = U_ZERO_ERROR;
    return u_strCaseCompare(wideA, lengthA, wideB, lengthB, U_FOLD_CASE_DEFAULT, &status) == 0 && U_SUCCESS(status);
}

int64_t Milliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    if (!std::isfinite(ms) || ms >= 9.2e18 || ms <= -9.2e18) {
        return 0;
    }
    return static_cast<int64_t>(ms);
}

} // namespace

MobilePayments::MobilePayments(vmk::shared_ptr<const MobileAuthConfiguration> config,
                               vmk::shared_ptr<MobileBillingComms> billingComms,
                               vmk::shared_ptr<PurchaseHistory> purchaseHistory,
                               vmk::shared_ptr<IAPProductsWrapper> productsWrapper,
                               vmk::shared_ptr<IAPPurchaseWrapper> purchaseWrapper) :
    m_mobileBillingComms(std::move(billingComms)),
    m_mobileAuthConfig(std::move(config)),
    m_purchaseHistory(std::move(purchaseHistory)),
    m_IAPProductsWrapper(std::move(productsWrapper)),
    m_IAPPurchaseWrapper(std::move(purchaseWrapper))
{
}

void MobilePayments::fetchCategories(Success onSuccess, Failure onFailure)
{
    m_categories.clear();
    const uint64_t generation = ++m_fetchGeneration;
    vmk::weak_ptr<MobilePayments> weakSelf = weak_from_this();
    m_mobileBillingComms->fetchCategories(
        [weakSelf, generation, onSuccess, onFailure](const vmk::shared_ptr<Shop>& shop) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            vmk::vector<vmk::shared_ptr<QuorlCategory>> working = shop->quorlCategories();
            vmk::vector<vmk::string> identifiers;
            for (const auto& category : working) {
                for (const auto& product : category->products()) {
                    if (product->productId() &&
                        std::find(identifiers.begin(), identifiers.end(), *product->productId()) == identifiers.end()) {
                        identifiers.push_back(*product->productId());
                    }
                }
            }
            self->m_IAPProductsWrapper->fetchCategories(
                identifiers,
                [weakSelf, generation, working, onSuccess](const vmk::vector<platform::StoreProductRef>& products) {
                    auto self = weakSelf.lock();
                    if (!self) {
                        return;
                    }
                    auto merge = [weakSelf, generation, working, products, onSuccess](bool eligible) {
                        auto self = weakSelf.lock();
                        if (!self) {
                            return;
                        }
                        if (generation == self->m_fetchGeneration) {
                            self->mergeProductsFromApple(working, products, eligible);
                        }
                        if (onSuccess) {
                            onSuccess();
                        }
                    };
                    self->m_purchaseHistory->productDiscountAvailable(
                        merge, [merge](const platform::PlatformError&) { merge(false); });
                },
                onFailure);
        },
        [onFailure](const platform::PlatformError& error) {
            if (onFailure) {
                onFailure(MakeMobileError(MobileErrorCode::SHOP_FAILED, error));
            }
        });
}

void MobilePayments::mergeProductsFromApple(vmk::vector<vmk::shared_ptr<QuorlCategory>> categories,
                                            const vmk::vector<platform::StoreProductRef>& skProducts,
                                            bool discountEligibility)
{
    // The first store product of each identifier.
    std::unordered_map<std::string_view, platform::StoreProductRef> byIdentifier;
    byIdentifier.reserve(skProducts.size());
    for (const auto& skProduct : skProducts) {
        byIdentifier.emplace(std::string_view(skProduct->m_productIdentifier), skProduct);
    }
    vmk::vector<vmk::shared_ptr<QuorlCategory>> merged;
    for (const auto& category : categories) {
        auto& products = category->products();
        vmk::vector<vmk::shared_ptr<QuorlProduct>> kept;
        for (const auto& product : products) {
            if (!product->productId()) {
                continue;
            }
            const auto found = byIdentifier.find(std::string_view(*product->productId()));
            if (found == byIdentifier.end()) {
                continue;
            }
            const platform::StoreProductRef& match = found->second;
            product->setSkProduct(match);
            product->setDiscountEligibility();
            if (!discountEligibility) {
                product->setDiscountEligibility(false);
            }
            kept.push_back(product);
        }
        products = std::move(kept);
        if (!products.empty()) {
            merged.push_back(category);
        }
    }
    m_categories = std::move(merged);
}

void MobilePayments::purchaseItem(std::string_view productId, Success onSuccess, Failure onFailure)
{
    platform::StoreProductRef skProduct;
    for (const auto& category : m_categories) {
        for (const auto& product : category->products()) {
            if (product->productId() && std::string_view(*product->productId()) == productId) {
                skProduct = product->skProduct();
                break;
            }
        }
    }
    if (!skProduct) {
        if (onFailure) {
            onFailure(MakeMobileError(MobileErrorCode::PRODUCT_NOT_FOUND));
        }
        return;
    }
    const std::optional<vmk::string> fundSource = VendorIdentifier::Get();
    if (!fundSource) {
        if (onFailure) {
            onFailure(PurchaseFailed());
        }
        return;
    }
    Json::Value body(Json::objectValue);
    body["skuId"] = skProduct->m_productIdentifier.c_str();
    Json::Value amount(Json::objectValue);
    amount["currency"] = skProduct->m_priceLocale.m_currencyCode.c_str();
    const platform::DecimalNumber cents = skProduct->m_price.MultiplyByPowerOf10(2);
    if (cents.IsInteger()) {
        amount["value"] = Json::Int64(cents.Int64Value());
    } else {
        amount["value"] = cents.DoubleValue();
    }
    body["amount"] = amount;
    body["fundSource"] = fundSource->c_str();

    vmk::weak_ptr<MobilePayments> weakSelf = weak_from_this();
    m_mobileBillingComms->initiatePayment(
        body,
        [weakSelf, skProduct, onSuccess, onFailure](const vmk::shared_ptr<InitiatePaymentResponse>& reply) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            const bool refused = !reply || !reply->initiateStatus() || *reply->initiateStatus() == "FAILURE" ||
                !reply->purchaseToken() || reply->purchaseToken()->empty();
            if (refused) {
                g_mobileLog.Warn("The billing service did not accept the purchase");
                if (onFailure) {
                    onFailure(PurchaseFailed());
                }
                return;
            }
            auto token = std::make_shared<vmk::string>(*reply->purchaseToken());
            self->m_IAPPurchaseWrapper->purchaseProduct(
                skProduct,
                [weakSelf, token, onSuccess, onFailure](const platform::PaymentTransactionRef& transaction) {
                    auto self = weakSelf.lock();
                    if (!self) {
                        return;
                    }
                    self->OnPurchased(transaction, *token, onSuccess, onFailure);
                    SecretText::Wipe(*token);
                },
                [token, onFailure](const platform::PlatformError& error) {
                    SecretText::Wipe(*token);
                    if (onFailure) {
                        onFailure(error);
                    }
                });
        },
        onFailure);
}

void MobilePayments::OnPurchased(const platform::PaymentTransactionRef& transaction, const vmk::string& purchaseToken,
                                 Success onSuccess, Failure onFailure)
{
    if (!transaction || !transaction->m_transactionIdentifier) {
        if (onFailure) {
            onFailure(PurchaseFailed());
        }
        return;
    }
    PurchaseTokenMap tokens;
    tokens[*transaction->m_transactionIdentifier] = purchaseToken;
    // Kept before billing hears of it, so a failed completion can be
    // repeated with the same token.
    m_purchaseHistory->addToUnconsumedPurchaseTokens(*transaction->m_transactionIdentifier, purchaseToken);
    vmk::weak_ptr<MobilePayments> weakSelf = weak_from_this();
    auto leavePending = [weakSelf, transaction]() {
        if (auto self = weakSelf.lock()) {
            self->m_purchaseHistory->addIncompleteTransaction(transaction);
        }
    };
    SendToBilling(
        {transaction}, "all", &tokens,
        [transaction, onSuccess, onFailure, leavePending](const vmk::vector<platform::PaymentTransactionRef>& done) {
            if (std::find(done.begin(), done.end(), transaction) == done.end()) {
                g_mobileLog.Warn("The billing service did not list the purchase; it stays pending");
                leavePending();
                if (onFailure) {
                    onFailure(PurchaseFailed());
                }
                return;
            }
            if (onSuccess) {
                onSuccess();
            }
        },
        [onFailure, leavePending](const platform::PlatformError& error) {
            leavePending();
            if (onFailure) {
                onFailure(error);
            }
        });
    PurchaseHistory::WipeTokens(tokens);
}

void MobilePayments::sendPurchaseToBilling(const vmk::vector<platform::PaymentTransactionRef>& transactions,
                                           std::string_view purchaseType, const PurchaseTokenMap& purchaseTokenMap,
                                           Success onSuccess, Failure onFailure)
{
    SendToBilling(
        transactions, purchaseType, &purchaseTokenMap,
        [onSuccess](const vmk::vector<platform::PaymentTransactionRef>&) {
            if (onSuccess) {
                onSuccess();
            }
        },
        std::move(onFailure));
}

void MobilePayments::SendToBilling(const vmk::vector<platform::PaymentTransactionRef>& transactions,
                                   std::string_view purchaseType, const PurchaseTokenMap* pPurchaseTokenMap,
                                   Completed onCompleted, Failure onFailure)
{
    std::optional<vmk::string> receipt = m_purchaseHistory->fetchTransactionReceipts();
    if (!receipt) {
        g_mobileLog.Warn("No store receipt to send to billing");
        if (onFailure) {
            onFailure(PurchaseFailed());
        }
        return;
    }
    Json::Value body(Json::objectValue);
    body["receipt"] = receipt->c_str();
    SecretText::Wipe(*receipt);
    body["purchaseType"] = Json::Value(purchaseType.data(), purchaseType.data() + purchaseType.size());
    if (pPurchaseTokenMap != nullptr) {
        Json::Value map(Json::objectValue);
        for (const auto& entry : *pPurchaseTokenMap) {
            map[entry.first.c_str()] = entry.second.c_str();
        }
        body["transactions"] = map;
    }
    vmk::weak_ptr<MobilePayments> weakSelf = weak_from_this();
    m_mobileBillingComms->completeTransaction(
        body, "v2",
        [weakSelf, transactions, onCompleted, onFailure](const vmk::shared_ptr<CompletedTransactions>& reply) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            if (!reply || !reply->status() || *reply->status() == "ERROR") {
                g_mobileLog.Warn("The billing service refused the completion");
                if (onFailure) {
                    onFailure(PurchaseFailed());
                }
                return;
            }
            const auto finished = self->completeTransactions(*reply, transactions);
            if (onCompleted) {
                onCompleted(finished);
            }
        },
        onFailure);
}

vmk::vector<platform::PaymentTransactionRef>
MobilePayments::completeTransactions(const CompletedTransactions& reply,
                                     const vmk::vector<platform::PaymentTransactionRef>& transactions)
{
    vmk::vector<platform::PaymentTransactionRef> finished;
    for (const platform::PaymentTransactionRef& transaction : transactions) {
        if (!transaction) {
            continue;
        }
        const double date = transaction->m_transactionDate.value_or(0.0);
        const int64_t lower = Milliseconds(date - 43200.0);
        const int64_t upper = Milliseconds(date + 43200.0);
        const platform::PaymentTransaction* pOriginal = transaction->m_originalTransaction.get();
        bool matched = false;
        for (const auto& entry : reply.paymentTransactions()) {
            if (!entry->transactionIdentifier()) {
                continue;
            }
            const vmk::string& identifier = *entry->transactionIdentifier();
            if (pOriginal != nullptr) {
                const int64_t entryDate = entry->transactionDateValue();
                matched = entryDate >= lower && entryDate <= upper && pOriginal->m_transactionIdentifier &&
                    identifier == *pOriginal->m_transactionIdentifier;
            } else {
                matched = transaction->m_transactionIdentifier && identifier == *transaction->m_transactionIdentifier;
            }
            if (matched) {
                break;
            }
        }
        if (matched) {
            completeTransaction(transaction);
            finished.push_back(transaction);
        }
    }
    return finished;
}

void MobilePayments::completeTransaction(const platform::PaymentTransactionRef& transaction)
{
    m_IAPPurchaseWrapper->completeTransaction(transaction);
    m_purchaseHistory->removeCompletedTransaction(transaction);
    if (transaction && transaction->m_transactionIdentifier) {
        // Billing has it: its token is spent.
        m_purchaseHistory->removePurchaseTokens(*transaction->m_transactionIdentifier);
    }
}

void MobilePayments::applyPendingTransactions(Success onSuccess, Failure onFailure)
{
    const vmk::vector<platform::PaymentTransactionRef> pending = m_purchaseHistory->getIncompleteTransactions();
    PurchaseTokenMap stored = m_purchaseHistory->getUnconsumedPurchaseTokens();
    // Only the tokens of the transactions sent.
    PurchaseTokenMap tokens;
    for (const auto& transaction : pending) {
        if (transaction->m_transactionIdentifier) {
            const auto found = stored.find(*transaction->m_transactionIdentifier);
            if (found != stored.end()) {
                tokens[found->first] = found->second;
            }
        }
    }
    PurchaseHistory::WipeTokens(stored);
    sendPurchaseToBilling(pending, "all", tokens, std::move(onSuccess), std::move(onFailure));
    PurchaseHistory::WipeTokens(tokens);
}

bool MobilePayments::isIncompleteTransactions() const
{
    return m_purchaseHistory->isIncompleteTransactions();
}

void MobilePayments::filterAndApplyPendingTransactions(std::function<void(bool remain)> onResult)
{
    auto report = [onResult](bool remain) {
        if (onResult) {
            onResult(remain);
        }
    };
    if (!m_purchaseHistory->isIncompleteTransactions()) {
        report(false);
        return;
    }
    m_actionableTransactions.clear();
    m_nonActionableTransactions = m_purchaseHistory->getIncompleteTransactions();
    std::optional<vmk::string> receipt = m_purchaseHistory->fetchTransactionReceipts();
    if (!receipt) {
        report(true);
        return;
    }
    Json::Value body(Json::objectValue);
    body["receipt"] = receipt->c_str();
    SecretText::Wipe(*receipt);
    vmk::weak_ptr<MobilePayments> weakSelf = weak_from_this();
    m_mobileBillingComms->lookupTransactions(
        body,
        [weakSelf, report](const vmk::shared_ptr<TransactionHistory>& history) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            for (const auto& transaction : self->m_nonActionableTransactions) {
                const platform::PaymentTransaction* pOriginal = transaction->m_originalTransaction.get();
                if (pOriginal != nullptr && pOriginal->m_transactionIdentifier &&
                    history->isSubForCurrentUser(*pOriginal->m_transactionIdentifier)) {
                    self->m_actionableTransactions.push_back(transaction);
                }
            }
            if (self->m_actionableTransactions.empty()) {
                report(true);
                return;
            }
            self->SendToBilling(
                self->m_actionableTransactions, "auto_renewable", nullptr,
                [weakSelf, report](const vmk::vector<platform::PaymentTransactionRef>& finished) {
                    auto self = weakSelf.lock();
                    if (!self) {
                        return;
                    }
                    // Only what billing listed is done; the rest still waits.
                    for (const auto& done : finished) {
                        auto& list = self->m_nonActionableTransactions;
                        list.erase(std::remove(list.begin(), list.end(), done), list.end());
                    }
                    report(!self->m_nonActionableTransactions.empty());
                },
                [report](const platform::PlatformError&) { report(true); });
        },
        [report](const platform::PlatformError&) { report(true); });
}

const QuorlCategory* MobilePayments::CategoryAt(int32_t categoryIndex) const
{
    if (categoryIndex < 0 || static_cast<size_t>(categoryIndex) >= m_categories.size()) {
        return nullptr;
    }
    return m_categories[static_cast<size_t>(categoryIndex)].get();
}

const QuorlProduct* MobilePayments::getProductForCategory(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlCategory* pCategory = CategoryAt(categoryIndex);
    if (pCategory == nullptr || productIndex < 0 || static_cast<size_t>(productIndex) >= pCategory->products().size()) {
        return nullptr;
    }
    return pCategory->products()[static_cast<size_t>(productIndex)].get();
}

int32_t MobilePayments::getCategoryCount() const
{
    return static_cast<int32_t>(std::min<size_t>(m_categories.size(), INT32_MAX));
}

int32_t MobilePayments::getCategoryID(int32_t categoryIndex) const
{
    const QuorlCategory* pCategory = CategoryAt(categoryIndex);
    return pCategory != nullptr ? static_cast<int32_t>(pCategory->categoryID()) : -1;
}

int32_t MobilePayments::getIndexForCategoryID(int64_t categoryID) const
{
    for (size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i]->categoryID() == categoryID) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t MobilePayments::getIndexForCategoryName(std::string_view name) const
{
    for (size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i]->name() && EqualIgnoringCase(*m_categories[i]->name(), name)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

vmk::string MobilePayments::getCategoryNameForCategoryIndex(int32_t categoryIndex) const
{
    const QuorlCategory* pCategory = CategoryAt(categoryIndex);
    return pCategory != nullptr ? pCategory->name().value_or(vmk::string()) : vmk::string();
}

vmk::string MobilePayments::getCategoryNameForCategoryID(int64_t categoryID) const
{
    return getCategoryNameForCategoryIndex(getIndexForCategoryID(categoryID));
}

vmk::string MobilePayments::getCategoryDescription(int32_t categoryIndex) const
{
    const QuorlCategory* pCategory = CategoryAt(categoryIndex);
    return pCategory != nullptr ? pCategory->longDescription().value_or(vmk::string()) : vmk::string();
}

int32_t MobilePayments::getProductCount(int32_t categoryIndex) const
{
    const QuorlCategory* pCategory = CategoryAt(categoryIndex);
    return pCategory != nullptr ? static_cast<int32_t>(std::min<size_t>(pCategory->products().size(), INT32_MAX)) : 0;
}

bool MobilePayments::isProductAvailable(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr && pProduct->available();
}

bool MobilePayments::isProductRecommended(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr && pProduct->recommended();
}

vmk::string MobilePayments::getProductID(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->productId().value_or(vmk::string()) : vmk::string();
}

vmk::string MobilePayments::getProductName(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    if (pProduct == nullptr) {
        return {};
    }
    vmk::string name = pProduct->title().value_or(vmk::string());
    name += " ";
    name += pProduct->subtitle().value_or(vmk::string());
    return name;
}

vmk::string MobilePayments::getProductType(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductType() : vmk::string();
}

vmk::string MobilePayments::getProductPrice(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductPrice() : vmk::string();
}

platform::DecimalNumber MobilePayments::getProductPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductPriceAsMicroUnits() : platform::DecimalNumber();
}

vmk::string MobilePayments::getProductCurrencyCode(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductCurrencyCode() : vmk::string();
}

vmk::string MobilePayments::getProductIntroductoryPrice(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductIntroductoryPrice() : vmk::string();
}

platform::DecimalNumber MobilePayments::getProductIntroductoryPriceAsMicroUnits(int32_t categoryIndex,
                                                                                int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductIntroductoryPriceAsMicroUnits() : platform::DecimalNumber();
}

int32_t MobilePayments::getProductIntroductoryPriceDiscount(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductIntroductoryPriceDiscount() : 0;
}

vmk::string MobilePayments::getProductFreeTrialPeriod(int32_t categoryIndex, int32_t productIndex) const
{
    const QuorlProduct* pProduct = getProductForCategory(categoryIndex, productIndex);
    return pProduct != nullptr ? pProduct->getProductFreeTrialPeriod() : vmk::string();
}

} // namespace zun
