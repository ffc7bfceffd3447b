#include "QuorlMobileLib/store/IAPPurchaseWrapper.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileLog.h"

namespace zun {

void IAPPurchaseWrapper::purchaseProduct(const platform::StoreProductRef& product, TransactionCallback sendResponse,
                                         ErrorCallback sendError)
{
    if (!product) {
        return;
    }
    Purchase purchase;
    purchase.m_response = std::move(sendResponse);
    purchase.m_error = std::move(sendError);
    m_productsPurchased.push_back(product);
    purchase.m_paymentIdentity = platform::PaymentQueue::Default().AddPayment(*product);
    m_purchases.push_back(std::move(purchase));
}

void IAPPurchaseWrapper::setIncompleteTransactionSignal(TransactionCallback sendResponse, ErrorCallback sendError)
{
    m_inCompleteTransactionResponse = std::move(sendResponse);
    m_inCompleteTransactionError = std::move(sendError);
}

IAPPurchaseWrapper::Purchase* IAPPurchaseWrapper::FindPurchase(const platform::PaymentTransaction& transaction)
{
    if (transaction.m_paymentIdentity == 0) {
        return nullptr;
    }
    for (Purchase& purchase : m_purchases) {
        if (purchase.m_paymentIdentity == transaction.m_paymentIdentity) {
            return &purchase;
        }
    }
    return nullptr;
}

void IAPPurchaseWrapper::PaymentQueueUpdatedTransactions(
    platform::PaymentQueue& queue, const vmk::vector<platform::PaymentTransactionRef>& transactions)
{
    using State = platform::PaymentTransactionState;
    for (const platform::PaymentTransactionRef& transaction : transactions) {
        if (!transaction) {
            continue;
        }
        Purchase* pPurchase = FindPurchase(*transaction);
        // Each purchase answers once: its entry goes before its callback runs.
        auto takePurchase = [&]() {
            Purchase taken = std::move(*pPurchase);
            m_purchases.erase(m_purchases.begin() + (pPurchase - m_purchases.data()));
            return taken;
        };
        switch (transaction->m_state) {
        case State::PURCHASING:
            break;
        case State::PURCHASED:
        case State::RESTORED:
            if (pPurchase != nullptr) {
                Purchase purchase = takePurchase();
                if (purchase.m_response) {
                    purchase.m_response(transaction);
                }
            } else if (transaction->m_state == State::PURCHASED && m_inCompleteTransactionResponse) {
                m_inCompleteTransactionResponse(transaction);
            }
            break;
        case State::FAILED: {
            const platform::PlatformError error =
                transaction->m_error.value_or(platform::PlatformError(platform::PaymentQueue::ERROR_DOMAIN, 0));
            if (pPurchase != nullptr) {
                Purchase purchase = takePurchase();
                if (purchase.m_error) {
                    purchase.m_error(error);
                }
            } else if (m_inCompleteTransactionError) {
                m_inCompleteTransactionError(error);
            }
            queue.FinishTransaction(transaction);
            break;
        }
        case State::DEFERRED:
            g_mobileLog.Warn("Allow the user to continue using your app.");
            break;
        }
    }
}

void IAPPurchaseWrapper::completeTransaction(const platform::PaymentTransactionRef& transaction)
{
    if (!transaction) {
        return;
    }
    platform::PaymentQueue::Default().FinishTransaction(transaction);
    for (auto product = m_productsPurchased.begin(); product != m_productsPurchased.end(); ++product) {
        if ((*product)->m_productIdentifier == transaction->m_productIdentifier) {
            const platform::StoreProductRef sold = *product;
            m_productsPurchased.erase(product);
            SendPurchaseEvent(*sold);
            break;
        }
    }
}

void IAPPurchaseWrapper::SendPurchaseEvent(const platform::StoreProduct& product)
{
    Json::Value params(Json::objectValue);
    const platform::DecimalNumber& price = product.m_price;
    if (price.IsInteger()) {
        params["af_revenue"] = Json::Int64(price.Int64Value());
    } else {
        params["af_revenue"] = price.DoubleValue();
    }
    params["af_currency"] = product.m_priceLocale.m_currencyCode.c_str();
    params["af_content_type"] = product.m_localizedTitle.c_str();
    params["af_content_id"] = product.m_productIdentifier.c_str();
    MobileAttribution::sharedAttribution().sendEvent("af_purchase", params);
    MobileAnalytics::sharedAnalytics().sendEvent("af_purchase", params);
}

void IAPPurchaseWrapper::PaymentQueueRemovedTransactions(
    platform::PaymentQueue&, const vmk::vector<platform::PaymentTransactionRef>& transactions)
{
    for (const platform::PaymentTransactionRef& transaction : transactions) {
        g_mobileLog.Warn("%s was removed from the payment queue.",
                         transaction ? transaction->m_productIdentifier.c_str() : "");
    }
}

void IAPPurchaseWrapper::PaymentQueueRestoreCompletedTransactionsFailed(platform::PaymentQueue&,
                                                                        const platform::PlatformError& error)
{
    if (error.GetCode() == platform::PaymentQueue::ERROR_PAYMENT_CANCELLED) {
        return;
    }
    m_status = 2;
    m_message = error.GetLocalizedDescription();
    if (!m_purchases.empty()) {
        Purchase purchase = std::move(m_purchases.back());
        m_purchases.pop_back();
        if (purchase.m_error) {
            purchase.m_error(error);
        }
    } else if (m_inCompleteTransactionError) {
        m_inCompleteTransactionError(error);
    }
}

void IAPPurchaseWrapper::PaymentQueueRestoreCompletedTransactionsFinished(platform::PaymentQueue&)
{
    g_mobileLog.Warn("All restorable transactions have been processed by the payment queue.");
}

} // namespace zun
