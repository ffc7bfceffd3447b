#include "QuorlMobileLib/auth/MobileAuthStateManager.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileServicesSettings.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "tests/support/accountservice/MobileServiceHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using zun::MobileAuthComms;
using zun::MobileAuthState;
using zun::MobileAuthStateManager;
using zun::MobileAuthStateWriter;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::MobileServiceHarness;
namespace MobileErrorCode = zun::MobileErrorCode;
using Endpoint = LoopbackAccountService::Endpoint;

struct FreshOutcome {
    bool m_done = false;
    int m_calls = 0;
    std::string m_token;
    std::optional<int64_t> m_code;
    std::string m_domain;
};

class MobileAuthStateManagerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_harness.IsStarted()); }

    std::unique_ptr<MobileAuthStateManager> Manager(const std::string& issuer = {})
    {
        return std::make_unique<MobileAuthStateManager>(
            vmk::make_shared<MobileAuthStateWriter>(),
            vmk::make_shared<const zun::MobileAuthConfiguration>(m_harness.Configuration(issuer)),
            vmk::make_shared<const MobileAuthComms>());
    }

    // A signed-in user whose access token expires at `expiry`, with tokens
    // the service knows.
    std::unique_ptr<MobileAuthStateManager> SignedIn(double expiry, const std::string& issuer = {})
    {
        auto manager = Manager(issuer);
        m_refreshToken = Service().AddRefreshToken();
        m_accessToken = Service().AddAccessToken();
        manager->storeTokens(MobileAuthState(m_accessToken, m_refreshToken, expiry));
        return manager;
    }

    static std::shared_ptr<FreshOutcome> AskFresh(MobileAuthStateManager& manager)
    {
        auto pOutcome = std::make_shared<FreshOutcome>();
        manager.performActionWithFreshTokens([pOutcome](const vmk::string& token, const zun::platform::PlatformError* pError) {
            pOutcome->m_done = true;
            ++pOutcome->m_calls;
            pOutcome->m_token = token.c_str();
            if (pError != nullptr) {
                pOutcome->m_code = pError->GetCode();
                pOutcome->m_domain = pError->GetDomain().c_str();
            }
        });
        return pOutcome;
    }

    static FreshOutcome Fresh(MobileAuthStateManager& manager)
    {
        auto pOutcome = AskFresh(manager);
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return pOutcome->m_done; }));
        return *pOutcome;
    }

    LoopbackAccountService& Service() { return m_harness.Service(); }
    static double WholeNow() { return std::trunc(MobileServiceHarness::GetNow()); }

    MobileServiceHarness m_harness;
    std::string m_refreshToken;
    std::string m_accessToken;
};

TEST_F(MobileAuthStateManagerTest, AnAccessTokenIsFreshOnlyMoreThanAMinuteAhead)
{
    struct Case {
        double m_secondsAhead;
        bool m_refreshes;
    };
    // The clock reads x.25 s; expiries in the same whole second count the same.
    const std::vector<Case> cases = {{59, true}, {60, true}, {60.9, true}, {61, false}, {3600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_secondsAhead);
        auto manager = SignedIn(WholeNow() + c.m_secondsAhead);
        const size_t before = Service().RequestCount(Endpoint::TOKEN);
        const FreshOutcome outcome = Fresh(*manager);
        EXPECT_FALSE(outcome.m_code.has_value());
        EXPECT_EQ(Service().RequestCount(Endpoint::TOKEN) - before, c.m_refreshes ? 1u : 0u);
        if (c.m_refreshes) {
            const MobileAuthState state = MobileAuthStateManager::GetCurrentState();
            EXPECT_NE(outcome.m_token, m_accessToken);
            EXPECT_EQ(state.accessToken(), outcome.m_token.c_str());
            EXPECT_NE(state.refreshToken(), m_refreshToken.c_str()) << "the service rotated it";
            EXPECT_EQ(state.version(), "1.0");
            // "expires_in" 3600 from the moment the reply was handled, whole
            // seconds.
            EXPECT_EQ(state.accessTokenExpiration(), WholeNow() + 3600);
            EXPECT_TRUE(manager->isAuthStateFresh());
            EXPECT_EQ(MobileAuthStateWriter().loadAuthState().accessToken(), state.accessToken()) << "saved at once";
        } else {
            EXPECT_EQ(outcome.m_token, m_accessToken);
        }
    }
}

TEST_F(MobileAuthStateManagerTest, SignedOutReportsNoRefreshTokenWithoutARequest)
{
    auto manager = Manager();
    EXPECT_FALSE(manager->isUserAuthenticated());
    const FreshOutcome outcome = Fresh(*manager);
    EXPECT_EQ(outcome.m_code, MobileErrorCode::NO_REFRESH_TOKEN);
    EXPECT_EQ(outcome.m_domain, "QuorlMobileSDK");
    EXPECT_TRUE(outcome.m_token.empty());
    EXPECT_EQ(Service().RequestCount(Endpoint::TOKEN), 0u);
    EXPECT_FALSE(MobileAuthStateWriter().loadAuthState().hasAccessToken());
}

TEST_F(MobileAuthStateManagerTest, OnlyARefusedRefreshTokenSignsTheUserOut)
{
    struct Case {
        const char* m_name;
        std::optional<LoopbackAccountService::Fault> m_fault;
        bool m_closedPort;
        bool m_signedOut;
    };
    auto fault = [](int status, const char* pBody, int stallMs = 0) {
        LoopbackAccountService::Fault f;
        f.m_status = status;
        f.m_body = pBody;
        f.m_stallMs = stallMs;
        return std::optional<LoopbackAccountService::Fault>(f);
    };
    const std::vector<Case> cases = {
        {"400 invalid_grant", fault(400, "{\"error\":\"invalid_grant\"}"), false, true},
        {"401 invalid_client", fault(401, "{\"error\":\"invalid_client\"}"), false, false},
        {"400 without a code", fault(400, "bad request"), false, false},
        {"500", fault(500, "{\"error\":\"invalid_grant\"}"), false, false},
        {"connection refused", std::nullopt, true, false},
        {"not JSON", fault(200, "{\"access_token\":"), false, false},
        {"an array", fault(200, "[{\"access_token\":\"a\"}]"), false, false},
        {"no access token", fault(200, "{\"refresh_token\":\"r\",\"expires_in\":3600}"), false, false},
        {"non-UTF-8 body", fault(200, "\xff\xfe"), false, false},
        {"a stalled reply", fault(200, "{\"access_token\":\"a\",\"expires_in\":3600}", 8000), false, false},
    };
    zun::MobileHttpClient::Settings settings;
    settings.m_timeLimitSeconds = 2;
    zun::MobileHttpClient::ApplySettings(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        if (c.m_fault) {
            Service().SetFault(Endpoint::TOKEN, *c.m_fault);
        }
        auto manager = SignedIn(WholeNow() - 10, c.m_closedPort ? "https://127.0.0.1:1" : std::string());
        auto pOutcome = AskFresh(*manager);
        ASSERT_TRUE(MobileServiceHarness::Pump([&] { return pOutcome->m_done; }));
        zun::platform::DrainMainQueue();
        EXPECT_EQ(pOutcome->m_calls, 1);
        EXPECT_EQ(pOutcome->m_code, MobileErrorCode::REFRESH_FAILED);
        EXPECT_TRUE(pOutcome->m_token.empty());
        EXPECT_EQ(manager->isUserAuthenticated(), !c.m_signedOut);
        const MobileAuthState stored = MobileAuthStateWriter().loadAuthState();
        EXPECT_EQ(stored.refreshToken(), c.m_signedOut ? "" : m_refreshToken.c_str());
        Service().ClearFault(Endpoint::TOKEN);
    }
}

TEST_F(MobileAuthStateManagerTest, TheRefreshSendsTheClientsCredentialsAndASortedForm)
{
    Service().SetRotateRefreshTokens(false);
    auto manager = SignedIn(WholeNow());
    const FreshOutcome outcome = Fresh(*manager);
    ASSERT_FALSE(outcome.m_code.has_value());
    const auto requests = Service().Requests(Endpoint::TOKEN);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_method, "POST");
    EXPECT_EQ(requests[0].m_body, "grant_type=refresh_token&redirect_uri=quorl-jav%3A%2F%2Foauth%2Fcallback"
                                  "&refresh_token=" + m_refreshToken +
                                      "&scope%5B%5D=openid&scope%5B%5D=offline");
    EXPECT_EQ(requests[0].Header("Authorization"), "Basic cXVvcmwtbW9iaWxlOmxvb3BiYWNrLWNsaWVudC1zZWNyZXQ=");
    EXPECT_EQ(MobileAuthStateManager::GetCurrentState().refreshToken(), m_refreshToken.c_str())
        << "a reply without a new refresh token keeps the old one";
}

TEST_F(MobileAuthStateManagerTest, LifetimesThatAreNoWholeSecondsLeaveTheTokenExpired)
{
    struct Case {
        const char* m_expiresIn;
        double m_expiry;
    };
    const double now = MobileServiceHarness::GetNow();
    const std::vector<Case> cases = {
        {"3600", std::trunc(now + 3600)},     {"\"3600\"", std::trunc(now + 3600)}, {"3600.9", std::trunc(now + 3600)},
        {"-5", std::trunc(now)},              {"1e12", std::trunc(now)},            {"\"soon\"", std::trunc(now)},
        {"null", std::trunc(now)},            {"", std::trunc(now)},                {"[3600]", std::trunc(now)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_expiresIn);
        Service().SetExpiresIn(c.m_expiresIn);
        auto manager = SignedIn(WholeNow());
        const FreshOutcome outcome = Fresh(*manager);
        EXPECT_FALSE(outcome.m_code.has_value());
        EXPECT_FALSE(outcome.m_token.empty());
        EXPECT_EQ(MobileAuthStateManager::GetCurrentState().accessTokenExpiration(), c.m_expiry);
    }
}

TEST_F(MobileAuthStateManagerTest, RequestsWaitingForOneRefreshShareIt)
{
    auto manager = SignedIn(WholeNow());
    auto pFirst = AskFresh(*manager);
    auto pSecond = AskFresh(*manager);
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return pFirst->m_done && pSecond->m_done; }));
    EXPECT_EQ(Service().RequestCount(Endpoint::TOKEN), 1u);
    EXPECT_FALSE(pSecond->m_code.has_value());
    EXPECT_EQ(pFirst->m_token, pSecond->m_token);
    EXPECT_TRUE(manager->isUserAuthenticated());
}

TEST_F(MobileAuthStateManagerTest, LogoutForgetsTheTokensWhetherOrNotTheServiceConfirms)
{
    struct Case {
        const char* m_name;
        bool m_refreshToken;
        bool m_serviceFails;
        int m_successes;
        int m_failures;
    };
    const std::vector<Case> cases = {
        {"no refresh token", false, false, 0, 0},
        {"revoked", true, false, 1, 0},
        {"revocation failed", true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        auto manager = SignedIn(WholeNow() + 3600);
        if (!c.m_refreshToken) {
            manager->storeTokens(MobileAuthState::initWithDictionary(
                MobileAuthState(m_accessToken, "", std::nullopt).toDictionary()));
            MobileAuthState accessOnly = MobileAuthStateManager::GetCurrentState();
            ASSERT_FALSE(accessOnly.hasRefreshToken());
        }
        if (c.m_serviceFails) {
            LoopbackAccountService::Fault fault;
            fault.m_status = 503;
            Service().SetFault(Endpoint::REVOKE, fault);
        }
        const size_t before = Service().RequestCount(Endpoint::REVOKE);
        int successes = 0;
        int failures = 0;
        std::optional<int64_t> code;
        manager->logout([&] { ++successes; },
                        [&](const zun::platform::PlatformError& error) {
                            ++failures;
                            code = error.GetCode();
                        });
        MobileServiceHarness::Pump([&] { return successes + failures > 0 || !c.m_refreshToken; });
        zun::platform::DrainMainQueue();
        EXPECT_EQ(successes, c.m_successes);
        EXPECT_EQ(failures, c.m_failures);
        if (c.m_failures > 0) {
            EXPECT_EQ(code, MobileErrorCode::REVOKE_FAILED);
        }
        EXPECT_FALSE(manager->isUserAuthenticated());
        EXPECT_FALSE(MobileAuthStateWriter().loadAuthState().hasAccessToken());
        EXPECT_EQ(Service().RequestCount(Endpoint::REVOKE) - before, c.m_refreshToken ? 1u : 0u);
        if (c.m_refreshToken && !c.m_serviceFails) {
            EXPECT_FALSE(Service().IsRefreshTokenValid(m_refreshToken));
            const auto requests = Service().Requests(Endpoint::REVOKE);
            EXPECT_EQ(requests.back().m_body, "token=" + m_refreshToken + "&token_type_hint=refresh_token");
        }
        Service().ClearFault(Endpoint::REVOKE);
    }
}

TEST_F(MobileAuthStateManagerTest, TheGameTokenIsTheReplysTextForTheCurrentAccessToken)
{
    struct Case {
        const char* m_name;
        std::string m_body;
        bool m_knownToken;
        std::optional<int64_t> m_code;
        std::string m_status;
    };
    const std::vector<Case> cases = {
        {"text", "game-token-\xc3\xa9", true, std::nullopt, ""},
        {"not UTF-8", "game\xff", true, MobileErrorCode::SIGN_IN_FAILED, ""},
        {"refused", "game-token", false, MobileErrorCode::SIGN_IN_FAILED, "401"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        Service().SetGameTokenBody(c.m_body);
        auto manager = SignedIn(WholeNow() + 3600);
        if (!c.m_knownToken) {
            manager->storeTokens(MobileAuthState("unknown-access-token", m_refreshToken, WholeNow() + 3600));
        }
        bool done = false;
        std::string token;
        std::optional<int64_t> code;
        std::string status;
        manager->requestGameToken(
            [&](const vmk::string& gameToken) {
                done = true;
                token = gameToken.c_str();
            },
            [&](const zun::platform::PlatformError& error) {
                done = true;
                code = error.GetCode();
                if (const vmk::string* pStatus = error.FindUserInfo("status")) {
                    status = pStatus->c_str();
                }
            });
        ASSERT_TRUE(MobileServiceHarness::Pump([&] { return done; }));
        EXPECT_EQ(code, c.m_code);
        EXPECT_EQ(status, c.m_status);
        EXPECT_EQ(token, c.m_code ? "" : c.m_body);
    }
    const auto requests = Service().Requests(Endpoint::GAME_TOKEN);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].m_path, "/public/v1/games/" + std::string(zun::MobileServicesSettings::Current().m_gameId.c_str()) + "/play");
    EXPECT_EQ(requests[0].m_method, "GET");
}

TEST_F(MobileAuthStateManagerTest, AOneTimeTokenIsExchangedForStoredTokens)
{
    auto manager = SignedIn(WholeNow() + 3600);
    const std::string earlier = m_accessToken;

    bool failed = false;
    std::string domain;
    manager->requestOAuth2Tokens("otl_grant", "not-issued", "https://www.quorl.example/", "sig-1", [] {},
                                 [&](const zun::platform::PlatformError& error) {
                                     failed = true;
                                     domain = error.GetDomain().c_str();
                                 });
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return failed; }));
    EXPECT_EQ(domain, "MobileHttpClient") << "the HTTP client's own error, not a library error";
    EXPECT_EQ(MobileAuthStateManager::GetCurrentState().accessToken(), earlier.c_str());
    EXPECT_TRUE(MobileServiceHarness::Events().empty());

    const std::string oneTime = Service().AddOneTimeToken();
    bool succeeded = false;
    manager->requestOAuth2Tokens("otl_grant", oneTime, "https://www.quorl.example/", "sig-1", [&] { succeeded = true; },
                                 [](const zun::platform::PlatformError&) {});
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return succeeded; }));
    const MobileAuthState state = MobileAuthStateWriter().loadAuthState();
    EXPECT_NE(state.accessToken(), earlier.c_str());
    EXPECT_TRUE(state.hasRefreshToken());
    EXPECT_EQ(state.version(), "1.0");
    EXPECT_EQ(MobileServiceHarness::Events(),
              (std::vector<std::string>{"attribution:af_login", "analytics:af_login"}));
    const auto requests = Service().Requests(Endpoint::TOKEN);
    EXPECT_EQ(requests.back().m_body, "grant_type=otl_grant&redirTo=https%3A%2F%2Fwww.quorl.example%2F&sig=sig-1&token=" +
                                          oneTime);
    m_harness.ExpectNothingSecretLogged();
}

} // namespace
