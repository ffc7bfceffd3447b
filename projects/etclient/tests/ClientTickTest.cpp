#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/hal/input/InputBase.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using zun::Client;
using zun::ClientServices;
using zun::client_test::g_nowMs;
using zun::client_test::RecordingServices;

// What the bookkeeping of one tick logs, in order, with a dirty preferences
// file.
const char* const BOOKKEEPING = "fade console device-options game-options save-preferences";

// The touch controller's per-tick tables as a tick leaves them: a typed key
// and a click record.
void MarkTouchTick(zun::tidemark::TouchInputController& touch)
{
    touch.m_keyPressed[3] = 1;
    touch.m_keysPressed.push_back(3);
    touch.m_pressRecordX = 5;
}

bool TouchTickWasReset(const zun::tidemark::TouchInputController& touch)
{
    return touch.m_keyPressed[3] == 0 && touch.m_keysPressed.empty() && touch.m_pressRecordX == -1;
}

class ClientTickTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_nowMs = 1000000;
        Client::SetClock(&zun::client_test::TestNowMs);
        m_pClient = std::make_unique<Client>(nullptr, m_services.Make());
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_services.m_log.m_calls.clear();
    }

    void TearDown() override
    {
        m_pClient->Quit();
        m_pClient->Shutdown();
        m_pClient = nullptr;
        Client::SetClock(nullptr);
    }

    // One tick in `state` with a dirty preferences file; the log of it.
    std::string TickIn(int32_t state)
    {
        m_services.m_log.m_calls.clear();
        m_services.m_pPreferences->m_dirty = true;
        m_pClient->SetState(state);
        m_pClient->Tick();
        return m_services.m_log.Joined();
    }

    zun::testing_support::TemporaryDirectory m_folder;
    zun::InputBase m_input;
    RecordingServices m_services;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(ClientTickTest, ConstructionAndInitSetTheStateAndTheGlobalClient)
{
    // The fixture's client was constructed in state 2 and Init moved it to 0.
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_CONFIG);
    EXPECT_EQ(Client::m_pMyThis, m_pClient.get());
    EXPECT_EQ(m_pClient->m_sWidMin, 765);
    EXPECT_EQ(m_pClient->m_sHeiMin, 503);
    EXPECT_NE(m_pClient->GetToolkit(), nullptr);

    m_pClient->Quit();
    m_pClient->Shutdown();
    EXPECT_EQ(Client::m_pMyThis, nullptr);

    // A new client may follow the one that shut down.
    RecordingServices services;
    Client next(nullptr, services.Make());
    EXPECT_EQ(next.GetState(), Client::CLIENT_STATE_LOADING);
    EXPECT_EQ(Client::m_pMyThis, &next);
}

TEST_F(ClientTickTest, InitLoadsTheCommandHistory)
{
    m_pClient->Shutdown();
    m_pClient = nullptr;
    m_pClient = std::make_unique<Client>(nullptr, m_services.Make());
    m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
    m_pClient->Init(m_input);
    EXPECT_TRUE(m_services.m_log.Has("history-commandhistory.txt"));
}

struct DispatchCase {
    int32_t m_state;
    // The tick's log: the bookkeeping, then the steps.
    std::string m_log;
};

class ClientDispatchTest : public ClientTickTest, public testing::WithParamInterface<DispatchCase> {};

TEST_P(ClientDispatchTest, EachStateRunsItsSteps)
{
    const DispatchCase& row = GetParam();
    EXPECT_EQ(TickIn(row.m_state), row.m_log) << "state " << row.m_state;
    EXPECT_EQ(m_pClient->GetState(), row.m_state);
}

const std::string B = BOOKKEEPING;
INSTANTIATE_TEST_SUITE_P(States, ClientDispatchTest,
                         testing::Values(DispatchCase{2, B + " loading"}, DispatchCase{5, B + " title loading"},
                                         DispatchCase{10, B + " title"}, DispatchCase{11, B + " title"},
                                         DispatchCase{20, B + " title login"}, DispatchCase{25, B + " map-build"},
                                         DispatchCase{30, B + " game"}, DispatchCase{40, B + " login"},
                                         DispatchCase{45, B + " title"}, DispatchCase{50, B + " title login"},
                                         DispatchCase{1000, B}, DispatchCase{7, B}));

TEST_F(ClientTickTest, TheConfigurationStateSkipsTheBookkeeping)
{
    int calls = 0;
    m_pClient->AddTimer(0, [&calls] {
        ++calls;
        return true;
    });
    m_pClient->GetConfig().SetEnvironment(4);
    m_pClient->GetConfig().SetHostAddress("127.0.0.1");
    m_pClient->GetConfig().SetContentPort1(0);
    // A local client with no usable content server: the configuration step
    // applies at once and, without archives, stops in the error state.
    m_pClient->GetConfig().SetWorldId(70000);
    MarkTouchTick(m_pClient->GetTouchInput());
    const std::string log = TickIn(Client::CLIENT_STATE_CONFIG);
    EXPECT_EQ(log, "");
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(TouchTickWasReset(m_pClient->GetTouchInput()));
    EXPECT_EQ(m_pClient->GetTickCount(), 1);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_ERROR);
    EXPECT_EQ(m_pClient->GetArchiveLoader(), nullptr);

    // The error state keeps the bookkeeping (timers included) and nothing
    // else.
    EXPECT_EQ(TickIn(Client::CLIENT_STATE_ERROR), BOOKKEEPING);
    EXPECT_EQ(calls, 1);
}

struct SuccessorCase {
    const char* m_name;
    int32_t m_from;
    // The step of `m_from` that changes the state, and its new state.
    int32_t m_to;
    std::string m_log;
};

class ClientSuccessorTest : public ClientTickTest, public testing::WithParamInterface<SuccessorCase> {};

TEST_P(ClientSuccessorTest, AStepThatEntersAStateOfTheSecondDispatchHasItRunInTheSameTick)
{
    const SuccessorCase& row = GetParam();
    const int32_t to = row.m_to;
    auto move = [to](Client& client) { client.SetState(to); };
    m_services.m_pStages->m_onBuildMap = move;
    m_services.m_pStages->m_onLogin = move;
    // The game step moves on too; the tick must not follow it again.
    m_services.m_pStages->m_onGame = [](Client& client) { client.SetState(Client::CLIENT_STATE_WORLD_HOP_WAIT); };
    EXPECT_EQ(TickIn(row.m_from), B + " " + row.m_log) << row.m_name;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ClientSuccessorTest,
    testing::Values(SuccessorCase{"map build done", 25, 30, "map-build game"},
                    SuccessorCase{"login accepted", 20, 30, "title login game"},
                    SuccessorCase{"world transfer accepted", 50, 30, "title login game"},
                    SuccessorCase{"login lost, reconnecting", 20, 40, "title login login"},
                    SuccessorCase{"login failed, title", 20, 10, "title login"}),
    [](const testing::TestParamInfo<SuccessorCase>& info) {
        std::string name = info.param.m_name;
        for (char& c : name) {
            if (!isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// The map build's stage places the scene; when it has finished, the tick
// keeps the permanent location changes for it and drops the others.
TEST_F(ClientTickTest, AFinishedMapBuildKeepsOnlyThePermanentLocationChanges)
{
    m_pClient->QueueLocChange(0, 40, 40, 2, 905, 10, 0, 7, -1);
    m_pClient->QueueLocChange(0, 41, 41, 2, 905, 10, 0, 0, 30);
    TickIn(Client::CLIENT_STATE_MAP_BUILD);
    EXPECT_EQ(m_pClient->GetBuildArea().GetLocChanges().size(), 2u) << "the build waits: nothing changes";

    m_services.m_pStages->m_onBuildMap = [](Client& client) { client.SetState(Client::CLIENT_STATE_GAME); };
    TickIn(Client::CLIENT_STATE_MAP_BUILD);
    ASSERT_EQ(m_pClient->GetBuildArea().GetLocChanges().size(), 1u);
    EXPECT_EQ(m_pClient->GetBuildArea().GetLocChanges()[0].m_x, 40);
    EXPECT_EQ(m_pClient->GetBuildArea().GetLocChanges()[0].m_startDelay, 0);
}

TEST_F(ClientTickTest, TheDefaultStagesRunTheClientsOwnLoadingStage)
{
    ClientServices nullStages = m_services.Make();
    nullStages.m_pStages = nullptr;
    m_services.m_pStages = nullptr;
    m_pClient->Shutdown();
    m_pClient = nullptr;
    m_pClient = std::make_unique<Client>(nullptr, std::move(nullStages));
    m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
    m_pClient->Init(m_input);
    m_pClient->SetState(Client::CLIENT_STATE_LOADING);
    m_pClient->GetLoading().SetStep(0);
    // The first two steps need no archives: one step per tick.
    m_pClient->Tick();
    EXPECT_EQ(zun::g_loadingText, "Starting game engine...");
    EXPECT_EQ(zun::g_loadingPercent, 5);
    m_pClient->Tick();
    EXPECT_EQ(zun::g_loadingText, "Prepared visibility map");
    EXPECT_EQ(zun::g_loadingPercent, 10);
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 30);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOADING);
}

// Outside the map build, the game and the reconnect, the tick resets the
// touch controller and delivers the input; in those states both wait for the
// in-game cycle.
TEST_F(ClientTickTest, InputIsDeliveredOutsideTheGameOnly)
{
    for (int32_t state : {10, 25, 30, 40}) {
        m_pClient->GetInput().SetScrollDelta(7);
        m_pClient->GetInput().SetLastInputTimeMs(0);
        MarkTouchTick(m_pClient->GetTouchInput());
        m_pClient->GetInputListener().KeyPressed(65, g_nowMs);
        g_nowMs += 20;
        TickIn(state);
        const bool delivered = state == 10;
        EXPECT_EQ(m_pClient->GetInput().GetScrollDelta(), delivered ? 0 : 7) << "state " << state;
        EXPECT_EQ(m_pClient->GetInput().GetLastInputTimeMs(), delivered ? g_nowMs : 0) << "state " << state;
        EXPECT_EQ(TouchTickWasReset(m_pClient->GetTouchInput()), delivered) << "state " << state;
        // What a state left queued goes out with the next delivery.
        TickIn(10);
    }
}

TEST_F(ClientTickTest, IdleTimeCountsFromTheLastInput)
{
    m_pClient->GetInput().SetLastInputTimeMs(g_nowMs - 1000);
    EXPECT_EQ(m_pClient->GetIdleTimeRemaining(), 299000);
    g_nowMs += 400000;
    EXPECT_EQ(m_pClient->GetIdleTimeRemaining(), 0);
    m_pClient->GetInput().SetLastInputTimeMs(-1);
    EXPECT_EQ(m_pClient->GetIdleTimeRemaining(), 300000);
    m_pClient->StampInputTime();
    EXPECT_EQ(m_pClient->GetIdleTimeRemaining(), 300000);
}

TEST_F(ClientTickTest, QuitUnloadsTheTitleAssetsOnceAndFadesTheMusicUnlessAReloadIsPending)
{
    struct Row {
        bool m_loaded;
        bool m_reloadPending;
        const char* m_log;
    };
    const Row rows[] = {
        {true, false, "stop-players release-title fade-out-2"},
        {true, true, "stop-players release-title"},
        {false, false, "stop-players"},
    };
    for (const Row& row : rows) {
        m_services.m_log.m_calls.clear();
        m_services.m_pTitle->m_loaded = row.m_loaded;
        m_services.m_pTitle->m_reloadPending = row.m_reloadPending;
        m_pClient->m_showLoadingOverlay.store(true);
        m_pClient->Quit();
        EXPECT_EQ(m_services.m_log.Joined(), row.m_log);
        EXPECT_FALSE(m_pClient->m_showLoadingOverlay.load());
        // A second unload finds nothing to release.
        m_services.m_log.m_calls.clear();
        m_pClient->UnloadTitleAssets();
        EXPECT_EQ(m_services.m_log.Joined(), "");
    }
}

// Timers run in the bookkeeping: the tests tick on the title screen.
class ClientTimerTest : public ClientTickTest {
protected:
    void TickAt(int64_t nowMs)
    {
        g_nowMs = nowMs;
        m_pClient->SetState(Client::CLIENT_STATE_TITLE);
        m_pClient->Tick();
    }
};

TEST_F(ClientTimerTest, ATimerRunsFromItsDueTimeEveryIntervalWhileItReturnsTrue)
{
    const int64_t start = g_nowMs;
    std::vector<int64_t> every;
    std::vector<int64_t> delayed;
    m_pClient->AddTimer(0, [&every] {
        every.push_back(g_nowMs);
        return true;
    });
    m_pClient->AddTimer(300, [&delayed] {
        delayed.push_back(g_nowMs);
        return true;
    });
    for (int64_t t : {0, 20, 299, 300, 320, 599, 600}) {
        TickAt(start + t);
    }
    EXPECT_EQ(every.size(), 7u);
    EXPECT_EQ(delayed, (std::vector<int64_t>{start + 300, start + 600}));
}

TEST_F(ClientTimerTest, ATimerThatReturnsFalseIsRemovedInTheSameTick)
{
    int calls = 0;
    m_pClient->AddTimer(150, [&calls] {
        ++calls;
        return false;
    });
    TickAt(g_nowMs + 149);
    EXPECT_EQ(calls, 0);
    TickAt(g_nowMs + 1);
    TickAt(g_nowMs + 1000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_pClient->GetTimerCount(), 0u);
}

TEST_F(ClientTimerTest, AddingUnderAnIdReplacesTheTimerOfThatId)
{
    std::string calls;
    const uint64_t id = m_pClient->AddTimer(0, [&calls] {
        calls += "old ";
        return true;
    });
    EXPECT_EQ(m_pClient->AddTimer(
                  0,
                  [&calls] {
                      calls += "new ";
                      return true;
                  },
                  id),
              id);
    EXPECT_EQ(m_pClient->GetTimerCount(), 1u);
    TickAt(g_nowMs);
    EXPECT_EQ(calls, "new ");
    // A fresh id never takes one in use.
    EXPECT_NE(m_pClient->AddTimer(0, [] { return true; }), id);
}

TEST_F(ClientTimerTest, NewIdsAreConsecutiveAndNeverAFixedOne)
{
    std::vector<uint64_t> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(m_pClient->AddTimer(1000, [] { return true; }));
    }
    EXPECT_EQ(ids[1], ids[0] + 1);
    for (uint64_t id : ids) {
        EXPECT_NE(id, Client::TIMER_ID_PERFORMANCE_CAPTURE);
        EXPECT_NE(id, Client::TIMER_ID_ACCOUNT_LINK);
    }
    // So the sampler's start never replaces a timer that took its id.
    std::string calls;
    m_pClient->AddTimer(0, [&calls] {
        calls += "sampler ";
        return true;
    }, Client::TIMER_ID_PERFORMANCE_CAPTURE);
    EXPECT_EQ(m_pClient->GetTimerCount(), 9u);
}

TEST_F(ClientTimerTest, TheTwoStepsOfAHiddenCaptureRunInOrder)
{
    const int64_t start = g_nowMs;
    std::vector<std::string> steps;
    m_pClient->AddTimer(150, [&steps] {
        steps.push_back("path");
        return false;
    });
    m_pClient->AddTimer(300, [&steps] {
        steps.push_back("show");
        return false;
    });
    for (int64_t t : {100, 150, 200, 299, 300, 400}) {
        TickAt(start + t);
        if (t == 200) {
            EXPECT_EQ(steps, std::vector<std::string>({"path"}));
        }
    }
    EXPECT_EQ(steps, std::vector<std::string>({"path", "show"}));
    EXPECT_EQ(m_pClient->GetTimerCount(), 0u);
}

TEST_F(ClientTimerTest, CallablesMayChangeTheTableWhileItIsWalked)
{
    std::string calls;
    uint64_t second = 0;
    uint64_t third = 0;
    // The first removes the second (due in the same walk), replaces the
    // third and adds a fourth, then removes itself and still returns true.
    uint64_t first = 0;
    first = m_pClient->AddTimer(0, [&] {
        calls += "first ";
        m_pClient->RemoveTimer(second);
        m_pClient->AddTimer(
            0,
            [&calls] {
                calls += "third-replaced ";
                return false;
            },
            third);
        m_pClient->AddTimer(0, [&calls] {
            calls += "fourth ";
            return false;
        });
        m_pClient->RemoveTimer(first);
        return true;
    });
    second = m_pClient->AddTimer(0, [&calls] {
        calls += "second ";
        return true;
    });
    third = m_pClient->AddTimer(0, [&calls] {
        calls += "third ";
        return true;
    });
    TickAt(g_nowMs);
    // What the walk found due ran once at most; the additions wait.
    EXPECT_EQ(calls, "first ");
    EXPECT_EQ(m_pClient->GetTimerCount(), 2u);
    calls.clear();
    TickAt(g_nowMs + 20);
    EXPECT_EQ(calls, "third-replaced fourth ");
    EXPECT_EQ(m_pClient->GetTimerCount(), 0u);
}

int64_t g_loopMs = 0;

// A client that draws nothing, so that the logic loop can run its passes
// without a main thread; each draw takes 100 ms, so five ticks are due at
// the next pass.
class PassClient final : public Client {
public:
    using Client::Client;
    bool Draw(bool, float) override
    {
        g_loopMs += 5 * zun::LogicThreadLoop::TICK_MS;
        return true;
    }
};

int64_t LoopNowMs()
{
    return g_loopMs;
}
int64_t LoopNowNs()
{
    return g_loopMs * 1000000;
}
void LoopSleep(int64_t milliseconds)
{
    g_loopMs += milliseconds;
}

TEST_F(ClientTickTest, WhileLoadingAPassRunsOneTick)
{
    m_pClient->Shutdown();
    m_pClient = nullptr;
    m_pClient = std::make_unique<PassClient>(nullptr, m_services.Make());
    m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
    m_pClient->Init(m_input);
    zun::LogicThreadLoop loop(&LoopNowMs, &LoopNowNs, &LoopSleep);
    m_pClient->SetLogicLoop(&loop);
    zun::LogicThreadLoop::Environment environment;

    g_loopMs = 0;
    loop.Start(*m_pClient, m_input, nullptr);
    // The first pass finds nothing due.
    loop.RunPass(*m_pClient, environment);
    struct Row {
        int32_t m_state;
        int32_t m_ticks;
    };
    for (const Row& row : {Row{Client::CLIENT_STATE_LOADING, 1}, Row{Client::CLIENT_STATE_TITLE_LOADING, 1},
                           Row{Client::CLIENT_STATE_TITLE, 5}}) {
        m_pClient->SetState(row.m_state);
        const int32_t before = m_pClient->GetTickCount();
        loop.RunPass(*m_pClient, environment);
        EXPECT_EQ(m_pClient->GetTickCount() - before, row.m_ticks) << "state " << row.m_state;
    }
    loop.Finish(*m_pClient);
}

} // namespace
