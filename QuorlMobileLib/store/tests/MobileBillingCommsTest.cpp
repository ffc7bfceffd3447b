#include "QuorlMobileLib/store/tests/StoreTestFixture.h"

#include "platform/uikit/app/Screen.h"
#include "tests/support/billingservice/PeerJson.h"

#include <string>
#include <vector>

namespace {

using namespace zun;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::LoopbackBillingService;
using zun::testing_support::MobileServiceHarness;
using zun::testing_support::PeerJson;
using Call = LoopbackBillingService::Call;

struct Answer {
    int m_calls = 0;
    std::optional<int64_t> m_code;
    std::string m_domain;
    vmk::shared_ptr<Shop> m_shop;
    vmk::shared_ptr<InitiatePaymentResponse> m_initiate;
    vmk::shared_ptr<CompletedTransactions> m_completed;
    vmk::shared_ptr<TransactionHistory> m_history;
};

class MobileBillingCommsTest : public zun::testing_support::StoreTest {
protected:
    // Runs one call and pumps until it answered (and a little beyond, to see
    // that it answers once).
    Answer Ask(Call call)
    {
        auto pAnswer = std::make_shared<Answer>();
        auto onError = [pAnswer](const platform::PlatformError& error) {
            ++pAnswer->m_calls;
            pAnswer->m_code = error.GetCode();
            pAnswer->m_domain = error.GetDomain().c_str();
        };
        Json::Value body(Json::objectValue);
        body["receipt"] = "cmNwdA==";
        body["transactions"]["t1"] = "secret-token";
        switch (call) {
        case Call::SHOP:
            m_billingComms->fetchCategories(
                [pAnswer](const vmk::shared_ptr<Shop>& shop) {
                    ++pAnswer->m_calls;
                    pAnswer->m_shop = shop;
                },
                onError);
            break;
        case Call::INITIATE:
            m_billingComms->initiatePayment(
                body,
                [pAnswer](const vmk::shared_ptr<InitiatePaymentResponse>& reply) {
                    ++pAnswer->m_calls;
                    pAnswer->m_initiate = reply;
                },
                onError);
            break;
        case Call::COMPLETION:
            m_billingComms->completeTransaction(
                body, "v2",
                [pAnswer](const vmk::shared_ptr<CompletedTransactions>& reply) {
                    ++pAnswer->m_calls;
                    pAnswer->m_completed = reply;
                },
                onError);
            break;
        case Call::LOOKUP:
            m_billingComms->lookupTransactions(
                body,
                [pAnswer](const vmk::shared_ptr<TransactionHistory>& reply) {
                    ++pAnswer->m_calls;
                    pAnswer->m_history = reply;
                },
                onError);
            break;
        }
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return pAnswer->m_calls > 0; }));
        platform::DrainMainQueue();
        return *pAnswer;
    }
};

TEST_F(MobileBillingCommsTest, EachCallGoesToItsAddressWithTheTokenAndItsHeaders)
{
    platform::Screen::Main().Configure(1024, 768, 2.0);
    struct Case {
        Call m_call;
        const char* m_method;
        const char* m_path;
    };
    const std::vector<Case> cases = {
        {Call::INITIATE, "POST", "/operator/v1/initiate/shop-1/apple"},
        {Call::SHOP, "GET", "/operator/v1/shop/shop-1"},
        {Call::COMPLETION, "POST", "/operator/v2/completion/shop-1/apple"},
        {Call::LOOKUP, "POST", "/operator/v1/lookup/shop-1/apple"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_path);
        const Answer answer = Ask(c.m_call);
        EXPECT_EQ(answer.m_calls, 1);
        EXPECT_FALSE(answer.m_code.has_value());
        const auto requests = m_billing.Requests(c.m_call);
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests[0];
        EXPECT_EQ(request.m_method, c.m_method);
        EXPECT_EQ(request.m_path, c.m_path);
        EXPECT_EQ(request.Header("Authorization"), "Bearer " + m_accessToken);
        if (c.m_call == Call::SHOP) {
            EXPECT_EQ(request.Header("Accept-Resolution"), "2.000000,d=ios");
            EXPECT_FALSE(request.Header("Accept-Language").empty());
            EXPECT_TRUE(request.m_body.empty());
        } else {
            EXPECT_EQ(request.Header("Content-Type"), "application/json");
            EXPECT_EQ(request.Header("Accept"), "application/json");
            EXPECT_NE(request.m_body.find("\n"), std::string::npos) << "pretty-printed";
            const auto body = PeerJson::Parse(request.m_body);
            ASSERT_TRUE(body.has_value());
            EXPECT_EQ(body->Member("receipt")->m_text, "cmNwdA==");
        }
    }
    platform::Screen::Main().Configure(platform::Screen::DEFAULT_WIDTH, platform::Screen::DEFAULT_HEIGHT, 1.0);
    m_harness.ExpectNothingSecretLogged({"secret-token", "cmNwdA=="});
}

TEST_F(MobileBillingCommsTest, FailuresAnswerOnceWithTheirCodes)
{
    struct Case {
        const char* m_name;
        Call m_call;
        LoopbackBillingService::Reply m_reply;
        std::optional<int64_t> m_code;
    };
    const std::vector<Case> cases = {
        {"shop array", Call::SHOP, {200, "[1, 2]"}, MobileErrorCode::SHOP_FAILED},
        {"shop empty", Call::SHOP, {200, ""}, MobileErrorCode::SHOP_FAILED},
        {"shop 500", Call::SHOP, {500, "{}"}, MobileErrorCode::SHOP_FAILED},
        {"shop html", Call::SHOP, {200, "<html></html>", "text/html"}, MobileErrorCode::SHOP_FAILED},
        {"completion array", Call::COMPLETION, {200, "[]"}, MobileErrorCode::PURCHASE_FAILED},
        {"lookup scalar", Call::LOOKUP, {200, "{\"a\": 1} 2"}, MobileHttpClient::ERROR_CANNOT_PARSE},
        {"lookup html", Call::LOOKUP, {200, "{}", "text/html"}, MobileHttpClient::ERROR_UNACCEPTABLE_CONTENT_TYPE},
        {"completion 500", Call::COMPLETION, {500, "{}"}, MobileHttpClient::ERROR_BAD_SERVER_RESPONSE},
        {"initiate empty", Call::INITIATE, {200, ""}, std::nullopt},
        {"initiate array", Call::INITIATE, {200, "[]"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_billing.SetReply(c.m_call, c.m_reply);
        const Answer answer = Ask(c.m_call);
        m_billing.ClearReply(c.m_call);
        EXPECT_EQ(answer.m_calls, 1);
        EXPECT_EQ(answer.m_code, c.m_code);
        if (c.m_call == Call::INITIATE) {
            ASSERT_TRUE(answer.m_initiate);
            EXPECT_FALSE(answer.m_initiate->initiateStatus().has_value());
        }
    }
}

TEST_F(MobileBillingCommsTest, WithoutAUserOrAFreshTokenNothingIsSent)
{
    m_manager->clearAuthState();
    for (Call call : {Call::INITIATE, Call::SHOP, Call::COMPLETION, Call::LOOKUP}) {
        const Answer answer = Ask(call);
        EXPECT_EQ(answer.m_calls, 1);
        EXPECT_EQ(answer.m_code, MobileErrorCode::SIGN_IN_FAILED);
        EXPECT_EQ(m_billing.RequestCount(call), 0u);
    }

    // An expired access token whose refresh the service refuses.
    m_manager->storeTokens(
        MobileAuthState(m_accessToken, "unknown-refresh-token", MobileServiceHarness::GetNow() - 10));
    const size_t linesBefore = MobileServiceHarness::Log().size();
    const Answer shop = Ask(Call::SHOP);
    EXPECT_EQ(shop.m_code, MobileErrorCode::SIGN_IN_FAILED);
    EXPECT_EQ(m_billing.RequestCount(Call::SHOP), 0u);
    size_t tokenLines = 0;
    const auto lines = MobileServiceHarness::Log();
    for (size_t i = linesBefore; i < lines.size(); ++i) {
        tokenLines += lines[i].find("Error fetching fresh tokens") != std::string::npos;
    }
    EXPECT_EQ(tokenLines, 1u);
}

TEST_F(MobileBillingCommsTest, NullValuesNeverReachTheModels)
{
    m_billing.SetShopDocument(R"({"imageLogo": null, "categories": [null, {"name": null, "categoryID": 2,
        "products": [null, {"productId": "a", "title": null}]}]})");
    const Answer answer = Ask(Call::SHOP);
    ASSERT_TRUE(answer.m_shop);
    EXPECT_FALSE(answer.m_shop->imageLogo().has_value());
    ASSERT_EQ(answer.m_shop->quorlCategories().size(), 1u);
    const auto& category = *answer.m_shop->quorlCategories()[0];
    EXPECT_FALSE(category.name().has_value());
    EXPECT_EQ(category.categoryID(), 2);
    ASSERT_EQ(category.products().size(), 1u);
    EXPECT_FALSE(category.products()[0]->title().has_value());
    for (const auto& line : MobileServiceHarness::Log()) {
        EXPECT_EQ(line.find("wrong kind"), std::string::npos) << line;
    }
}

} // namespace
