#include "QuorlMobileLib/signin/GameCentreLogin.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "platform/gamekit/localplayer/LocalPlayer.h"
#include "platform/services/clients/AttributionClient.h"
#include "platform/uikit/app/ViewController.h"
#include "platform/uikit/device/SystemVersion.h"
#include "tests/support/accountservice/MobileServiceHarness.h"
#include "tests/support/accountservice/PeerCodecs.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using zun::GameCentreLogin;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::MobileServiceHarness;
using zun::testing_support::PeerJsonValue;
using zun::testing_support::PeerParseFlatJson;
using Endpoint = LoopbackAccountService::Endpoint;
using Outcome = zun::platform::LocalPlayer::Outcome;
namespace MobileErrorCode = zun::MobileErrorCode;
namespace platform = zun::platform;

struct SignIn {
    bool m_done = false;
    int m_calls = 0;
    std::string m_token;
    std::optional<int64_t> m_code;
    std::string m_status;
};

class GameCentreLoginTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.IsStarted());
        Player().Reset();
        GameCentreLogin::sharedGameCentreLogin().Reset();
        platform::AttributionClient::Shared().Reset();
        platform::SetSystemVersion({17, 0});
        platform::LocalPlayerIdentity identity;
        identity.m_playerId = "G:player-1";
        identity.m_gamePlayerId = "A:game-player-1";
        identity.m_teamPlayerId = "T:team-player-1";
        identity.m_alias = "Alias One";
        Player().SetIdentity(identity);
        platform::IdentitySignature signature;
        signature.m_publicKeyUrl = "https://keys.quorl.example/key.cer";
        signature.m_signature = {0xDE, 0xAD, 0xBE, 0xEF};
        signature.m_salt = {1, 2, 3};
        signature.m_timestamp = 18446744073709551615ull;
        Player().SetSignatureOutcome(signature, std::nullopt);
    }
    void TearDown() override
    {
        Player().Reset();
        GameCentreLogin::sharedGameCentreLogin().Reset();
        platform::SetSystemVersion({17, 0});
    }

    static platform::LocalPlayer& Player() { return platform::LocalPlayer::Local(); }

    std::shared_ptr<SignIn> Start()
    {
        auto pSignIn = std::make_shared<SignIn>();
        GameCentreLogin::sharedGameCentreLogin().authenticateWithGameCentre(
            m_harness.Configuration(), &m_presenter,
            [pSignIn](const vmk::string& token) {
                pSignIn->m_done = true;
                ++pSignIn->m_calls;
                pSignIn->m_token = token.c_str();
            },
            [pSignIn](const platform::PlatformError& error) {
                pSignIn->m_done = true;
                ++pSignIn->m_calls;
                pSignIn->m_code = error.GetCode();
                if (const vmk::string* pStatus = error.FindUserInfo("status")) {
                    pSignIn->m_status = pStatus->c_str();
                }
            });
        return pSignIn;
    }

    std::shared_ptr<SignIn> Run()
    {
        auto pSignIn = Start();
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return pSignIn->m_done; }));
        // Nothing more may follow.
        Player().FlushSignatures();
        platform::DrainMainQueue();
        return pSignIn;
    }

    std::map<std::string, PeerJsonValue> LastLogin()
    {
        const auto requests = m_harness.Service().Requests(Endpoint::GAME_CENTER_LOGIN);
        EXPECT_FALSE(requests.empty());
        const auto body = requests.empty() ? std::nullopt : PeerParseFlatJson(requests.back().m_body);
        return body ? *body : std::map<std::string, PeerJsonValue>();
    }

    MobileServiceHarness m_harness;
    platform::ViewController m_presenter;
};

TEST_F(GameCentreLoginTest, AnAuthenticatedPlayersSignatureBuysAOneTimeLoginToken)
{
    const auto pSignIn = Run();
    ASSERT_FALSE(pSignIn->m_code.has_value());
    EXPECT_EQ(pSignIn->m_token.rfind("otl-", 0), 0u);
    EXPECT_EQ(platform::AttributionClient::Shared().GetCustomerUserId(), "account-7");
    EXPECT_TRUE(GameCentreLogin::sharedGameCentreLogin().isAuthenticated());

    auto body = LastLogin();
    EXPECT_EQ(body["publicKeyUrl"].m_text, "https://keys.quorl.example/key.cer");
    EXPECT_EQ(body["timestamp"].m_text, "18446744073709551615");
    EXPECT_TRUE(body["timestamp"].m_isString);
    EXPECT_EQ(body["signature"].m_text, "3q2+7w==");
    EXPECT_EQ(body["salt"].m_text, "AQID");
    EXPECT_EQ(body["playerId"].m_text, "G:player-1");
    EXPECT_EQ(body["gamePlayerId"].m_text, "A:game-player-1");
    EXPECT_EQ(body["teamPlayerId"].m_text, "T:team-player-1");
    EXPECT_EQ(body["bundleId"].m_text, "example.quorl.client");
    EXPECT_EQ(body["isNewSignatureOrder"].m_text, "true");
    EXPECT_EQ(Player().GetSignatureRequestCount(true), 1u);

    // A second sign-in shows no screen and goes straight to a signature.
    const auto pAgain = Run();
    EXPECT_FALSE(pAgain->m_code.has_value());
    EXPECT_EQ(Player().GetSignatureRequestCount(true), 2u);
    EXPECT_EQ(m_presenter.GetPresentedController(), nullptr);
    m_harness.ExpectNothingSecretLogged({"G:player-1", "A:game-player-1", "T:team-player-1", "Alias One", "3q2+7w=="});
}

TEST_F(GameCentreLoginTest, OlderSystemsUseTheOlderSignatureAndSayNothingOfTheOrder)
{
    platform::SetSystemVersion({13, 4});
    const auto pSignIn = Run();
    ASSERT_FALSE(pSignIn->m_code.has_value());
    EXPECT_EQ(Player().GetSignatureRequestCount(false), 1u);
    EXPECT_EQ(Player().GetSignatureRequestCount(true), 0u);
    EXPECT_EQ(LastLogin().count("isNewSignatureOrder"), 0u);
}

TEST_F(GameCentreLoginTest, FailuresOfThePlayerTheSignatureAndTheLoginAreReportedOnce)
{
    struct Case {
        const char* m_name;
        bool m_underage;
        Outcome m_outcome;
        bool m_signatureFails;
        std::optional<LoopbackAccountService::Fault> m_loginFault;
        int64_t m_code;
        std::string m_status;
        bool m_requestSent;
    };
    LoopbackAccountService::Fault unauthorized;
    unauthorized.m_status = 401;
    LoopbackAccountService::Fault array;
    array.m_status = 200;
    array.m_body = "[{\"token\":\"t\"}]";
    LoopbackAccountService::Fault noToken;
    noToken.m_status = 200;
    noToken.m_body = "{\"accountId\":\"a\"}";
    const std::vector<Case> cases = {
        {"under age", true, Outcome::AUTHENTICATED, false, std::nullopt, MobileErrorCode::UNDER_AGE, "", false},
        {"not signed in", false, Outcome::FAILED, false, std::nullopt, MobileErrorCode::NOT_AUTHENTICATED, "", false},
        {"signature", false, Outcome::AUTHENTICATED, true, std::nullopt, MobileErrorCode::SIGNATURE_FAILED, "", false},
        {"login 401", false, Outcome::AUTHENTICATED, false, unauthorized, MobileErrorCode::SIGN_IN_FAILED, "401", true},
        {"login array", false, Outcome::AUTHENTICATED, false, array, MobileErrorCode::SIGN_IN_FAILED, "", true},
        {"login without token", false, Outcome::AUTHENTICATED, false, noToken, MobileErrorCode::SIGN_IN_FAILED, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        SetUp();
        platform::LocalPlayerIdentity identity;
        identity.m_playerId = "G:player-1";
        identity.m_gamePlayerId = "A:game-player-1";
        identity.m_teamPlayerId = "T:team-player-1";
        identity.m_isUnderage = c.m_underage;
        Player().SetIdentity(identity);
        Player().SetAuthenticationOutcome(c.m_outcome);
        if (c.m_signatureFails) {
            Player().SetSignatureOutcome(std::nullopt, platform::PlatformError("GameIdentityError", 3));
        }
        if (c.m_loginFault) {
            m_harness.Service().SetFault(Endpoint::GAME_CENTER_LOGIN, *c.m_loginFault);
        }
        const size_t before = m_harness.Service().RequestCount(Endpoint::GAME_CENTER_LOGIN);
        const auto pSignIn = Run();
        EXPECT_EQ(pSignIn->m_calls, 1);
        EXPECT_EQ(pSignIn->m_code, c.m_code);
        EXPECT_EQ(pSignIn->m_status, c.m_status);
        EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::GAME_CENTER_LOGIN) - before, c.m_requestSent ? 1u : 0u);
        m_harness.Service().ClearFault(Endpoint::GAME_CENTER_LOGIN);
    }
}

TEST_F(GameCentreLoginTest, AFailedAuthenticationForgetsEveryIdSoLaterCallsStop)
{
    // A first success stores the ids; then the player signs out of the
    // platform's service, which the handler hears.
    ASSERT_FALSE(Run()->m_code.has_value());
    Player().CompleteSignIn(false);
    platform::DrainMainQueue();
    EXPECT_FALSE(GameCentreLogin::sharedGameCentreLogin().isAuthenticated());

    // The stored ids went with the player: enabling does not claim success.
    std::optional<int64_t> code;
    bool enabled = false;
    GameCentreLogin::sharedGameCentreLogin().enableGameCenter(
        &m_presenter, [&] { enabled = true; }, [&](const platform::PlatformError& error) { code = error.GetCode(); });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(code, MobileErrorCode::NOT_AUTHENTICATED);

    const size_t before = m_harness.Service().RequestCount(Endpoint::GAME_CENTER_LOGIN);
    const auto pSignIn = Run();
    EXPECT_EQ(pSignIn->m_code, MobileErrorCode::NOT_AUTHENTICATED);
    EXPECT_EQ(m_harness.Service().RequestCount(Endpoint::GAME_CENTER_LOGIN), before);
}

TEST_F(GameCentreLoginTest, TheSignInScreenIsShownAndAReplacedCallIsAnswered)
{
    Player().SetAuthenticationOutcome(Outcome::NEEDS_SIGN_IN);
    const auto pFirst = Start();
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return m_presenter.GetPresentedController() != nullptr; }));
    EXPECT_EQ(m_presenter.GetPresentedController(), Player().GetSignInScreen());
    EXPECT_FALSE(pFirst->m_done);

    const auto pSecond = Start();
    EXPECT_EQ(pFirst->m_code, MobileErrorCode::SIGN_IN_FAILED) << "the replaced call is not left waiting";
    Player().CompleteSignIn(true);
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return pSecond->m_done; }));
    EXPECT_FALSE(pSecond->m_code.has_value());
    EXPECT_EQ(pFirst->m_calls, 1);
    EXPECT_EQ(m_presenter.GetPresentedController(), nullptr);
}

} // namespace
