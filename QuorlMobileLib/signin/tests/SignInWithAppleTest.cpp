#include "QuorlMobileLib/signin/SignInWithApple.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "platform/authenticationservices/authorization/AuthorizationController.h"
#include "platform/services/clients/AttributionClient.h"
#include "tests/support/accountservice/MobileServiceHarness.h"
#include "tests/support/accountservice/PeerCodecs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zun::SignInWithApple;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::MobileServiceHarness;
using zun::testing_support::PeerParseFlatJson;
using Endpoint = LoopbackAccountService::Endpoint;
namespace MobileErrorCode = zun::MobileErrorCode;
namespace platform = zun::platform;

struct AppleOutcome {
    int m_successes = 0;
    int m_unlinked = 0;
    std::vector<int64_t> m_failures;
    std::string m_value;
    int Reports() const { return m_successes + m_unlinked + static_cast<int>(m_failures.size()); }
};

platform::Authorization Credential()
{
    platform::Authorization authorization;
    authorization.m_user = "apple-user";
    const std::string code = "authorization-code-1";
    const std::string token = "identity-token-1";
    authorization.m_authorizationCode = vmk::vector<uint8_t>(code.begin(), code.end());
    authorization.m_identityToken = vmk::vector<uint8_t>(token.begin(), token.end());
    return authorization;
}

class SignInWithAppleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.IsStarted());
        platform::AuthorizationController::Reset();
        platform::AttributionClient::Shared().Reset();
        platform::AuthorizationController::SetNextOutcome(Credential(), std::nullopt);
    }

    void Perform(AppleOutcome& outcome, std::string_view hint)
    {
        m_signIn->performSignInWithApple(
            SignInWithApple::SilentLoginURL(m_harness.Service().Issuer()), hint,
            [&outcome](const vmk::string& token) {
                ++outcome.m_successes;
                outcome.m_value = token.c_str();
            },
            [&outcome](const vmk::string& challenge) {
                ++outcome.m_unlinked;
                outcome.m_value = challenge.c_str();
            },
            [&outcome](const platform::PlatformError& error) { outcome.m_failures.push_back(error.GetCode()); });
    }

    static void Settle(const AppleOutcome& outcome)
    {
        ASSERT_TRUE(MobileServiceHarness::Pump([&] { return outcome.Reports() > 0; }));
        platform::DrainMainQueue();
    }

    MobileServiceHarness m_harness;
    vmk::shared_ptr<SignInWithApple> m_signIn = SignInWithApple::Create();
};

TEST_F(SignInWithAppleTest, ALinkedAccountIDSignsInWithAOneTimeToken)
{
    AppleOutcome outcome;
    Perform(outcome, SignInWithApple::HINT_CHECK);
    Settle(outcome);
    EXPECT_EQ(outcome.m_successes, 1);
    EXPECT_EQ(outcome.m_value.rfind("otl-", 0), 0u);
    EXPECT_EQ(platform::AttributionClient::Shared().GetCustomerUserId(), "account-42");
    EXPECT_EQ(MobileServiceHarness::Events(), (std::vector<std::string>{"analytics:csa1Ja", "attribution:csa1Ja",
                                                                         "analytics:csa1Ja", "attribution:csa1Ja"}));
    const auto requests = m_harness.Service().Requests(Endpoint::SILENT_LOGIN);
    ASSERT_EQ(requests.size(), 1u);
    auto body = *PeerParseFlatJson(requests[0].m_body);
    EXPECT_EQ(body["serverAuthCode"].m_text, "authorization-code-1");
    EXPECT_EQ(body["identityToken"].m_text, "identity-token-1");
    EXPECT_EQ(body["bundleId"].m_text, "example.quorl.client");
    EXPECT_EQ(body["socialHint"].m_text, "CHECK");

    const auto request = platform::AuthorizationController::GetLastRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->m_requestedScopes.empty());
    EXPECT_EQ(request->m_nonce.size(), 43u) << "32 random bytes";
    const vmk::string firstNonce = request->m_nonce;
    AppleOutcome again;
    Perform(again, SignInWithApple::HINT_CREATE);
    Settle(again);
    EXPECT_NE(platform::AuthorizationController::GetLastRequest()->m_nonce, firstNonce);
    EXPECT_EQ((*PeerParseFlatJson(m_harness.Service().Requests(Endpoint::SILENT_LOGIN).back().m_body))["socialHint"].m_text,
              "CREATE");
    m_harness.ExpectNothingSecretLogged({"authorization-code-1", "identity-token-1", firstNonce.c_str()});
}

TEST_F(SignInWithAppleTest, RepliesAndFailuresReachOneCallbackWithTheirEvents)
{
    struct Case {
        const char* m_name;
        std::optional<std::string> m_status;
        std::optional<platform::PlatformError> m_authorizationError;
        bool m_passwordCredential;
        std::optional<LoopbackAccountService::Fault> m_fault;
        int m_successes;
        int m_unlinked;
        std::vector<int64_t> m_failures;
        std::vector<std::string> m_events;
        bool m_requestSent;
    };
    LoopbackAccountService::Fault serverError;
    serverError.m_status = 500;
    LoopbackAccountService::Fault array;
    array.m_status = 200;
    array.m_body = "[]";
    const std::vector<std::string> start = {"analytics:csa1Ja", "attribution:csa1Ja"};
    auto with = [&start](std::vector<std::string> more) {
        std::vector<std::string> events = start;
        events.insert(events.end(), more.begin(), more.end());
        return events;
    };
    const std::vector<Case> cases = {
        {"unlinked in lower case", std::string("unlinked"), std::nullopt, false, std::nullopt, 0, 1, {},
         with({"analytics:sa8H2c", "attribution:sa8H2c"}), true},
        {"no status", std::nullopt, std::nullopt, false, std::nullopt, 1, 0, {},
         with({"analytics:csa1Ja", "attribution:csa1Ja"}), true},
        {"cancelled", std::nullopt, platform::PlatformError("AuthorizationError", 1001), false, std::nullopt, 0, 0,
         {MobileErrorCode::CANCELLED}, with({"analytics:sacA8L", "attribution:sacA8L"}), false},
        {"failed", std::nullopt, platform::PlatformError("AuthorizationError", 1004), false, std::nullopt, 0, 0,
         {MobileErrorCode::SIGN_IN_FAILED}, with({"analytics:sau2M0", "attribution:sau2M0"}), false},
        {"another credential", std::nullopt, std::nullopt, true, std::nullopt, 0, 0,
         {MobileErrorCode::SIGN_IN_FAILED}, with({"analytics:sau2M0", "attribution:sau2M0"}), false},
        {"server error", std::string("LINKED"), std::nullopt, false, serverError, 0, 0,
         {MobileErrorCode::SIGN_IN_FAILED}, with({"analytics:sau2M0", "attribution:sau2M0"}), true},
        {"no object", std::string("LINKED"), std::nullopt, false, array, 0, 0, {MobileErrorCode::SIGN_IN_FAILED},
         with({"analytics:sau2M0", "attribution:sau2M0"}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        platform::ServiceEventLog::Shared().Clear();
        LoopbackAccountService::SilentLoginScript script;
        script.m_status = c.m_status;
        m_harness.Service().SetSilentLoginScript(script);
        if (c.m_authorizationError) {
            platform::AuthorizationController::SetNextOutcome(std::nullopt, c.m_authorizationError);
        } else if (c.m_passwordCredential) {
            platform::Authorization password;
            password.m_kind = platform::Authorization::Kind::PASSWORD;
            platform::AuthorizationController::SetNextOutcome(password, std::nullopt);
        } else {
            platform::AuthorizationController::SetNextOutcome(Credential(), std::nullopt);
        }
        if (c.m_fault) {
            m_harness.Service().SetFault(Endpoint::SILENT_LOGIN, *c.m_fault);
        }
        const size_t before = m_harness.Service().RequestCount(Endpoint::SILENT_LOGIN);
        AppleOutcome outcome;
        Perform(outcome, SignInWithApple::HINT_CREATE);
        Settle(outcome);
        EXPECT_EQ(outcome.m_successes, c.m_successes);
        EXPECT_EQ(outcome.m_unlinked, c.m_unlinked);
        EXPECT_EQ(outcome.m_failures, c.m_failures);
        EXPECT_EQ(MobileServiceHarness::Events(), c.m_events);
        EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::SILENT_LOGIN) - before, c.m_requestSent ? 1u : 0u);
        if (c.m_unlinked > 0) {
            EXPECT_EQ(outcome.m_value.rfind("sct-", 0), 0u);
        }
        m_harness.Service().ClearFault(Endpoint::SILENT_LOGIN);
    }
}

TEST_F(SignInWithAppleTest, TheAccountCreatingRequestSendsTheChallengeWithTheCreateHint)
{
    AppleOutcome outcome;
    m_signIn->performSignInWithApple(
        SignInWithApple::SilentLoginURL(m_harness.Service().Issuer()), "sct-77",
        [&outcome](const vmk::string& token) {
            ++outcome.m_successes;
            outcome.m_value = token.c_str();
        },
        [&outcome](const platform::PlatformError& error) { outcome.m_failures.push_back(error.GetCode()); });
    Settle(outcome);
    EXPECT_EQ(outcome.m_successes, 1);
    EXPECT_EQ(MobileServiceHarness::Events(), (std::vector<std::string>{"analytics:sat0lK", "attribution:sat0lK"}));
    auto body = *PeerParseFlatJson(m_harness.Service().Requests(Endpoint::SILENT_LOGIN).back().m_body);
    EXPECT_EQ(body["socialChallengeToken"].m_text, "sct-77");
    EXPECT_EQ(body["socialHint"].m_text, "CREATE");
    EXPECT_EQ(body.count("serverAuthCode"), 0u);
    EXPECT_EQ(platform::AttributionClient::Shared().GetCustomerUserId(), "account-42");
}

TEST_F(SignInWithAppleTest, ANewerRequestAnswersTheOlderAndItsOutcomeIsDropped)
{
    AppleOutcome first;
    AppleOutcome second;
    Perform(first, SignInWithApple::HINT_CHECK);
    // The first sheet's outcome is on its way when the second starts.
    Perform(second, SignInWithApple::HINT_CHECK);
    EXPECT_EQ(first.m_failures, std::vector<int64_t>{MobileErrorCode::SIGN_IN_FAILED});
    Settle(second);
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return m_harness.Service().RequestCount(Endpoint::SILENT_LOGIN) >= 1; }));
    platform::DrainMainQueue();
    EXPECT_EQ(first.Reports(), 1);
    EXPECT_EQ(second.m_successes, 1);
    EXPECT_EQ(second.Reports(), 1);
    EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::SILENT_LOGIN), 1u);
}

} // namespace
