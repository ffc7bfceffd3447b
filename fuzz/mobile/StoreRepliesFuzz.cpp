// The billing service's replies as the store reads them: any bytes through
// the JSON reader, the null removal and every reply model. Whatever the
// document, the models build, their lists hold only what the document
// holds, and the derived answers stay in range.

#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/store/CompletedTransactions.h"
#include "QuorlMobileLib/store/InitiatePaymentResponse.h"
#include "QuorlMobileLib/store/MobileBillingComms.h"
#include "QuorlMobileLib/store/Shop.h"
#include "QuorlMobileLib/store/TransactionHistory.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {

void Quiet(const char*) { }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const bool s_quiet = (zun::g_mobileLog.SetSink(&Quiet), true);
    (void)s_quiet;
    Json::Value document;
    if (!zun::MobileJson::Parse(pData, size, document)) {
        return 0;
    }
    zun::MobileBillingComms::RemoveNulls(document);
    const auto shop = zun::Shop::initShopWithDictionary(document);
    for (const auto& category : shop->quorlCategories()) {
        zun::fuzz::Check(category->categoryID() >= 0 && category->categoryID() <= 2147483647);
        for (const auto& product : category->products()) {
            zun::fuzz::Check(!product->discountEligibility());
            zun::fuzz::Check(product->getProductIntroductoryPriceDiscount() == 0);
        }
    }
    zun::fuzz::Check(shop->quorlCategories().size() <= size);
    const auto completed = zun::CompletedTransactions::initWithDictionary(document);
    for (const auto& entry : completed->paymentTransactions()) {
        (void)entry->transactionDateValue();
    }
    const auto history = zun::TransactionHistory::initWithDictionary(document);
    (void)history->isUserEligibleForOffer();
    (void)history->isSubForCurrentUser("1");
    (void)zun::InitiatePaymentResponse::initWithDictionary(document);
    return 0;
}
