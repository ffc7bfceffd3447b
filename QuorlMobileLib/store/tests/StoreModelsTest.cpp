#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/store/CompletedTransactions.h"
#include "QuorlMobileLib/store/InitiatePaymentResponse.h"
#include "QuorlMobileLib/store/Shop.h"
#include "QuorlMobileLib/store/TransactionHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zun;

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(MobileJson::Parse(text.data(), text.size(), value)) << text;
    return value;
}

std::vector<std::string>& Lines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

void Collect(const char* pMessage)
{
    Lines().emplace_back(pMessage);
}

class StoreModels : public testing::Test {
protected:
    void SetUp() override
    {
        Lines().clear();
        m_previous = g_mobileLog.SetSink(&Collect);
    }
    void TearDown() override { g_mobileLog.SetSink(m_previous); }
    WarningChannel::Sink m_previous = nullptr;
};

TEST_F(StoreModels, CategoryNumbersBecomeBitValues)
{
    struct Case {
        const char* m_member;
        int64_t m_bits;
    };
    const std::vector<Case> cases = {
        {R"("categoryID": 1)", 1},
        {R"("categoryID": 2)", 2},
        {R"("categoryID": 3)", 4},
        {R"("categoryID": 8)", 128},
        {R"("categoryID": 0)", 0},
        {R"("categoryID": -4)", 0},
        {"", 0},
        {R"("categoryID": 32)", 2147483647},
        {R"("categoryID": 64)", 2147483647},
        {R"("categoryID": 3.9)", 4},
        {R"("categoryID": "3")", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_member);
        const std::string document = std::string(R"({"categories": [{)") + c.m_member + "}]}";
        const auto shop = Shop::initShopWithDictionary(Parse(document));
        ASSERT_EQ(shop->quorlCategories().size(), 1u);
        EXPECT_EQ(shop->quorlCategories()[0]->categoryID(), c.m_bits);
    }
}

TEST_F(StoreModels, DocumentsAreBuiltWhateverTheyHoldBesides)
{
    const auto empty = Shop::initShopWithDictionary(Parse(R"({"imageLogo": "l.png", "other": 1})"));
    EXPECT_TRUE(empty->quorlCategories().empty());
    EXPECT_EQ(empty->imageLogo(), vmk::string("l.png"));
    EXPECT_TRUE(Lines().empty()) << "the shop ignores other keys quietly";

    const auto shop = Shop::initShopWithDictionary(Parse(R"({"categories": [
        {"name": "Bonds", "products": {"productId": "x"}, "colour\u0001": "red"},
        {"name": 7, "shortDescription": ["x"], "products": [
            {"productId": "p", "title": "T", "available": true, "recommended": 2, "price": "1"},
            {"productId": 5, "available": "yes"}, 3]}], "imageBackground": 4})"));
    ASSERT_EQ(shop->quorlCategories().size(), 2u);
    EXPECT_FALSE(shop->imageBackground().has_value()) << "a number is no image reference";
    const auto& bonds = *shop->quorlCategories()[0];
    EXPECT_TRUE(bonds.products().empty()) << "a products value that is no array";
    const auto& second = *shop->quorlCategories()[1];
    EXPECT_FALSE(second.name().has_value());
    EXPECT_FALSE(second.shortDescription().has_value());
    ASSERT_EQ(second.products().size(), 2u) << "elements that are no objects are skipped";
    const QuorlProduct& p = *second.products()[0];
    EXPECT_EQ(p.productId(), vmk::string("p"));
    EXPECT_TRUE(p.available());
    EXPECT_TRUE(p.recommended());
    EXPECT_FALSE(p.discountEligibility());
    EXPECT_EQ(p.getProductType(), "inapp") << "no store product attached";
    EXPECT_FALSE(second.products()[1]->productId().has_value());
    EXPECT_FALSE(second.products()[1]->available());

    const auto count = [](const char* pText) {
        size_t n = 0;
        for (const auto& line : Lines()) {
            n += line.find(pText) != std::string::npos;
        }
        return n;
    };
    EXPECT_EQ(count("Unknown Quorl Category Key: colour?"), 1u) << "control characters are not logged as they are";
    EXPECT_EQ(count("Unknown Quorl Product Key: price"), 1u);
    EXPECT_EQ(count("wrong kind"), 5u);
}

TEST_F(StoreModels, BillingRepliesKeepTheirEntriesAndAnswerEligibility)
{
    const auto completed = CompletedTransactions::initWithDictionary(Parse(R"({"status": "OK", "extra": 1,
        "paymentTransactions": [{"transactionIdentifier": "t1", "transactionDate": "1700000000123",
                                 "trialPeriod": true, "productId": "a"}, {"transactionDate": "12x"}]})"));
    EXPECT_EQ(completed->status(), vmk::string("OK"));
    ASSERT_EQ(completed->paymentTransactions().size(), 2u);
    EXPECT_EQ(completed->paymentTransactions()[0]->transactionDateValue(), 1700000000123);
    EXPECT_TRUE(completed->paymentTransactions()[0]->trialPeriod());
    EXPECT_EQ(completed->paymentTransactions()[1]->transactionDateValue(), 12) << "the leading decimal value";

    const auto initiate = InitiatePaymentResponse::initWithDictionary(Parse(R"({"initiateStatus": "OK"})"));
    EXPECT_EQ(initiate->initiateStatus(), vmk::string("OK"));
    EXPECT_FALSE(initiate->purchaseToken().has_value());

    struct Case {
        const char* m_reply;
        bool m_eligible;
        bool m_owns;
    };
    const std::vector<Case> cases = {
        {R"({"status": "OK"})", true, false},
        {R"({"autoRenewable": [{"originalTransactionId": "o1", "authUser": true}]})", true, true},
        {R"({"autoRenewable": [{"originalTransactionId": "o1", "authUser": false, "introPricePeriod": true}]})", false,
         false},
        {R"({"autoRenewable": [{"originalTransactionId": "o2", "authUser": true}, {"trialPeriod": 1}]})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_reply);
        const auto history = TransactionHistory::initWithDictionary(Parse(c.m_reply));
        EXPECT_EQ(history->isUserEligibleForOffer(), c.m_eligible);
        EXPECT_EQ(history->isSubForCurrentUser("o1"), c.m_owns);
    }
}

TEST_F(StoreModels, PricesComeFromTheStoreProductExactly)
{
    using platform::DecimalNumber;
    using platform::ProductDiscount;
    using platform::SubscriptionPeriod;
    struct Case {
        const char* m_price;
        const char* m_offer;
        uint64_t m_mode;
        uint64_t m_periods;
        uint64_t m_unit;
        int32_t m_discount;
        const char* m_trial;
    };
    const std::vector<Case> cases = {
        {"10.00", "2.50", ProductDiscount::PAY_AS_YOU_GO, 1, SubscriptionPeriod::MONTH, 75, ""},
        {"9.99", "4.99", ProductDiscount::PAY_UP_FRONT, 1, SubscriptionPeriod::MONTH, 50, ""},
        {"9.99", "0", ProductDiscount::FREE_TRIAL, 1, SubscriptionPeriod::WEEK, 0, "P1W"},
        {"9.99", "0", ProductDiscount::FREE_TRIAL, 1, SubscriptionPeriod::DAY, 0, "P1D"},
        {"9.99", "0", ProductDiscount::FREE_TRIAL, 2, SubscriptionPeriod::MONTH, 0, "P2M"},
        {"9.99", "0", ProductDiscount::FREE_TRIAL, 1, SubscriptionPeriod::YEAR, 0, ""},
        {"4.99", "4.99", ProductDiscount::PAY_UP_FRONT, 1, SubscriptionPeriod::MONTH, 0, ""},
        {"4.99", "6.00", ProductDiscount::PAY_UP_FRONT, 1, SubscriptionPeriod::MONTH, 0, ""},
        {"0", "1.00", ProductDiscount::PAY_UP_FRONT, 1, SubscriptionPeriod::MONTH, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_price) + " / " + c.m_offer);
        platform::StoreProduct store;
        store.m_productIdentifier = "sub";
        store.m_price = *DecimalNumber::Parse(c.m_price);
        store.m_subscriptionPeriod = SubscriptionPeriod{};
        ProductDiscount offer;
        offer.m_price = *DecimalNumber::Parse(c.m_offer);
        offer.m_paymentMode = c.m_mode;
        offer.m_numberOfPeriods = c.m_periods;
        offer.m_subscriptionPeriod = SubscriptionPeriod{3, c.m_unit};
        store.m_introductoryPrice = offer;
        const QuorlProduct product(vmk::string("sub"), std::nullopt, std::nullopt, false, true,
                                   vmk::make_shared<const platform::StoreProduct>(store));
        EXPECT_TRUE(product.discountEligibility());
        EXPECT_EQ(product.getProductType(), "subs");
        EXPECT_EQ(product.getProductIntroductoryPriceDiscount(), c.m_discount);
        EXPECT_EQ(std::string(product.getProductFreeTrialPeriod().c_str()), c.m_trial);
        EXPECT_EQ(product.getProductPriceAsMicroUnits(), DecimalNumber::Parse(c.m_price)->MultiplyByPowerOf10(6));
    }

    platform::StoreProduct plain;
    plain.m_price = *DecimalNumber::Parse("4.99");
    plain.m_priceLocale = {"de_DE", "EUR"};
    const QuorlProduct product(vmk::string("p"), std::nullopt, std::nullopt, false, true,
                               vmk::make_shared<const platform::StoreProduct>(plain));
    EXPECT_EQ(product.getProductPriceAsMicroUnits().Int64Value(), 4990000);
    EXPECT_EQ(std::string(product.getProductPrice().c_str()), "4,99\xC2\xA0\xE2\x82\xAC");
    EXPECT_EQ(product.getProductCurrencyCode(), "EUR");
    EXPECT_EQ(product.getProductIntroductoryPrice(), "");
    EXPECT_EQ(product.getProductIntroductoryPriceAsMicroUnits(), DecimalNumber());
    EXPECT_FALSE(product.discountEligibility());
}

} // namespace
