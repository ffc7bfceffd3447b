#include "libs/tidemark/quorl3/client/platform/MobileServicesStandIn.h"
#include "libs/tidemark/quorl3/client/platform/StandInAuthLibWrapper.h"

#include <gtest/gtest.h>

#include <thread>

namespace zun::tidemark {
namespace {

class StandInWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { m_services.Reset(); }

    MobileServicesStandIn m_services;
};

TEST_F(StandInWrapperTest, ASignInAnswerBecomesTheTokenOnTheNextUpdate)
{
    struct Case {
        const char* m_text;
        int32_t m_code;
        const char* m_wantText;
        int32_t m_wantStatus;
    };
    const Case cases[] = {
        {"tok", 0, "tok", 0},
        {"tok", 1407, "tok", 1407},
        {"tok", 1402, "tok", 1402},
        // A failure with a code but no text ends as -1, not as the code.
        {"", 1404, "", AuthToken::FAILED},
        {"", 0, "", AuthToken::FAILED},
    };
    for (const Case& c : cases) {
        StandInAuthLibWrapper wrapper(m_services);
        EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::NO_REQUEST);
        wrapper.StartWebSignIn();
        EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::PENDING);
        wrapper.Update();
        EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::PENDING) << "no answer yet";
        m_services.Deliver(c.m_text, c.m_code);
        wrapper.Update();
        EXPECT_EQ(wrapper.GetToken().m_text, c.m_wantText) << c.m_code;
        EXPECT_EQ(wrapper.GetToken().m_status, c.m_wantStatus) << c.m_code;
        // The answer was taken: a later one does not replace a finished token.
        m_services.Deliver("other", 0);
        wrapper.Update();
        EXPECT_EQ(wrapper.GetToken().m_text, c.m_wantText);
        m_services.Reset();
    }
}

TEST_F(StandInWrapperTest, AGameTokenAnswerFillsTheRecordAndKeepsItsCode)
{
    struct Case {
        const char* m_text;
        int32_t m_code;
        int32_t m_wantStatus;
    };
    const Case cases[] = {
        {"game", 0, 0},
        {"game", 1407, 1407},
        // Refusals and failures come without a text: the record says -1,
        // the code stays readable beside it.
        {"", 1401, AuthToken::FAILED},
        {"", 1404, AuthToken::FAILED},
        {"", 1407, AuthToken::FAILED},
        {"", -1, AuthToken::FAILED},
    };
    for (const Case& c : cases) {
        StandInAuthLibWrapper wrapper(m_services);
        wrapper.SetToken("old sign-in token", 0);
        EXPECT_TRUE(wrapper.RequestGameToken());
        EXPECT_TRUE(wrapper.GetToken().m_text.empty()) << "the old token is gone";
        EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::PENDING);
        EXPECT_EQ(wrapper.GetTokenResultCode(), AuthToken::PENDING);
        EXPECT_EQ(m_services.GetSignInRequests(2), 1) << "asked on the game-token route";
        EXPECT_EQ(m_services.GetSignInRequests(0) + m_services.GetSignInRequests(1), 0);
        wrapper.Update();
        EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::PENDING) << "no answer yet";
        m_services.Deliver(c.m_text, c.m_code);
        wrapper.Update();
        EXPECT_EQ(wrapper.GetToken().m_text, c.m_text) << c.m_code;
        EXPECT_EQ(wrapper.GetToken().m_status, c.m_wantStatus) << c.m_code;
        EXPECT_EQ(wrapper.GetTokenResultCode(), c.m_code) << c.m_text;
        wrapper.ClearToken();
        EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::NO_REQUEST);
        EXPECT_EQ(wrapper.GetTokenResultCode(), AuthToken::NO_REQUEST);
        m_services.Reset();
    }
}

TEST_F(StandInWrapperTest, AnAnswerLeftBeforeTheStartDoesNotEndTheNewRequest)
{
    StandInAuthLibWrapper wrapper(m_services);
    m_services.Deliver("", 1404);
    wrapper.StartPlatformSignIn();
    wrapper.Update();
    EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::PENDING);
    EXPECT_EQ(m_services.GetSignInRequests(1), 1);
    EXPECT_EQ(m_services.GetSignInRequests(0), 0);
}

TEST_F(StandInWrapperTest, ATokenLeftByAnEarlierRunIsTakenOverAsSuccess)
{
    m_services.Deliver("left", 1404);
    StandInAuthLibWrapper wrapper(m_services);
    EXPECT_EQ(wrapper.GetToken().m_text, "left");
    EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::SUCCESS);
    EXPECT_EQ(m_services.PeekResultCode(), MobileServicesStandIn::NO_RESULT);
    wrapper.ClearToken();
    EXPECT_TRUE(wrapper.GetToken().m_text.empty());
    EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::NO_REQUEST);
}

TEST_F(StandInWrapperTest, OffersTheWebAndPlatformRoutesOnly)
{
    StandInAuthLibWrapper wrapper(m_services);
    EXPECT_TRUE(wrapper.SupportsQuorlWebLogin());
    EXPECT_TRUE(wrapper.SupportsGameCenter());
    EXPECT_FALSE(wrapper.SupportsGoogleLogin());
    EXPECT_FALSE(wrapper.SupportsSteamLogin());
    EXPECT_EQ(wrapper.GetSteamState(), 0);
    wrapper.StartGoogleSignIn();
    wrapper.StartSteamSignIn(0, 10);
    EXPECT_EQ(wrapper.GetToken().m_status, AuthToken::NO_REQUEST) << "nothing started";
}

TEST_F(StandInWrapperTest, PendingTransactionsRecordAndApply)
{
    StandInAuthLibWrapper wrapper(m_services);
    auto record = wrapper.GetPendingTransactionsRecord();
    EXPECT_FALSE(record.m_pending);
    EXPECT_EQ(record.m_notRefreshed, 1);
    m_services.Deliver("tok", 1407);
    wrapper.RefreshPendingTransactionsFlag();
    record = wrapper.GetPendingTransactionsRecord();
    EXPECT_TRUE(record.m_pending);
    EXPECT_EQ(record.m_notRefreshed, 0);

    wrapper.ApplyPendingTransactions();
    EXPECT_TRUE(wrapper.AreTransactionsInProgress());
    EXPECT_TRUE(wrapper.AreTransactionsAwaited());
    // A second apply while the first runs leaves the running one alone.
    wrapper.ApplyPendingTransactions();
    EXPECT_EQ(m_services.GetApplyRequests(), 1);
    wrapper.Update();
    EXPECT_TRUE(wrapper.AreTransactionsInProgress());
    m_services.FinishApply(true);
    wrapper.Update();
    EXPECT_TRUE(wrapper.AreTransactionsApplied());
    EXPECT_FALSE(wrapper.AreTransactionsInProgress());
    EXPECT_FALSE(wrapper.AreTransactionsAwaited());

    wrapper.ApplyPendingTransactions();
    EXPECT_FALSE(wrapper.AreTransactionsApplied());
    m_services.FinishApply(false);
    wrapper.Update();
    EXPECT_FALSE(wrapper.AreTransactionsApplied());
    EXPECT_FALSE(wrapper.AreTransactionsInProgress());
}

TEST_F(StandInWrapperTest, AnswersDeliveredFromAnotherThreadArriveWhole)
{
    StandInAuthLibWrapper wrapper(m_services);
    wrapper.StartWebSignIn();
    std::thread mainThread([this] { m_services.Deliver("threaded-token", 0); });
    while (wrapper.GetToken().m_status == AuthToken::PENDING) {
        wrapper.Update();
        std::this_thread::yield();
    }
    mainThread.join();
    EXPECT_EQ(wrapper.GetToken().m_text, "threaded-token");
    EXPECT_EQ(wrapper.GetToken().m_status, 0);
}

} // namespace
} // namespace zun::tidemark
