// The PCM player: output format and creation, the block fill and its
// culling passes, and the player task.

#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/quorl3/sound/PCMPlayer.h"
#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

// A player whose steps fill one block, recording where they ran.
class TestPlayer : public PCMPlayer {
public:
    using PCMPlayer::SetRoot;

    explicit TestPlayer(std::vector<std::string>& calls) : m_calls(calls) {}
    ~TestPlayer() override { StopTask(); }

    void Update() override
    {
        const std::thread::id self = std::this_thread::get_id();
        m_updateThread.store(self);
        if (g_idWorkerThread.load() != self) {
            m_workerMismatch.store(true);
        }
        Fill(GetBlock(), BLOCK_FRAMES);
        m_updates.fetch_add(1);
    }
    void Init() override { m_calls.push_back("Init"); }
    void Open(int32_t capacity) override { m_calls.push_back("Open " + std::to_string(capacity)); }
    void Close() override { m_calls.push_back("Close"); }
    void Flush() override { m_calls.push_back("Flush"); }

    std::vector<std::string>& m_calls;
    std::atomic<int32_t> m_updates{0};
    std::atomic<std::thread::id> m_updateThread;
    std::atomic<bool> m_workerMismatch{false};
};

class TestFactory : public PCMPlayerFactory {
public:
    TestFactory(std::vector<std::string>& calls, int32_t* pDestroyed) : m_calls(calls), m_pDestroyed(pDestroyed) {}
    ~TestFactory() override
    {
        if (m_pDestroyed != nullptr) {
            ++*m_pDestroyed;
        }
    }
    vmk::unique_ptr<PCMPlayer> CreatePlayer() override { return vmk::unique_ptr<PCMPlayer>(new TestPlayer(m_calls)); }

private:
    std::vector<std::string>& m_calls;
    int32_t* m_pDestroyed;
};

// A leaf that counts the culling's visits (each pass asks every stream
// for its children twice: to deactivate it and when it is taken).
class CountingStream : public RecordingStream {
public:
    using RecordingStream::RecordingStream;
    vmk::shared_ptr<SoundStream> FirstSubStream() override
    {
        ++m_childQueries;
        return nullptr;
    }
    int32_t m_childQueries = 0;
};

class PCMPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals(22050, true);
        TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
        PCMPlayer::SetFactory(vmk::make_unique<TestFactory>(m_calls, nullptr));
    }
    void TearDown() override { PCMPlayer::SetFactory(nullptr); }

    vmk::unique_ptr<TestPlayer> MakePlayer(int32_t bufferFrames = 2048)
    {
        vmk::unique_ptr<PCMPlayer> player = PCMPlayer::Create(0, bufferFrames);
        return vmk::unique_ptr<TestPlayer>(static_cast<TestPlayer*>(player.release()));
    }

    // A sounding leaf over a sample of its own (or the one given).
    static vmk::shared_ptr<RecordingStream> Sounding(vmk::shared_ptr<SoundSample> sample = nullptr)
    {
        auto stream = vmk::make_shared<RecordingStream>(1);
        stream->m_sound = sample != nullptr ? sample : MakeSample(Noise(4, 1));
        return stream;
    }

    std::vector<std::string> m_calls;
};

TEST_F(PCMPlayerTest, CreateOpensWithTheCapacityInWholeKilobytes)
{
    struct Case {
        int32_t bufferFrames;
        int32_t capacity;
    };
    const Case cases[] = {{100, 1024}, {256, 1024}, {1023, 1024}, {1024, 2048}, {2048, 3072}, {16000, 16384}, {1 << 30, 16384}};
    for (const Case& c : cases) {
        m_calls.clear();
        const auto player = MakePlayer(c.bufferFrames);
        EXPECT_EQ(player->GetCapacity(), c.capacity) << c.bufferFrames;
        EXPECT_EQ(m_calls, (std::vector<std::string>{"Init", "Open " + std::to_string(c.capacity)}));
        EXPECT_EQ(player->GetBlock().size(), 512u);
        EXPECT_EQ(player->GetQueuedFrames(), c.capacity) << "the base reports its capacity";
    }
    ResetSoundGlobals(22050, false);
    EXPECT_EQ(MakePlayer()->GetBlock().size(), 256u);
    EXPECT_EQ(PCMPlayer::Create(1, 2048) != nullptr, true);
}

TEST_F(PCMPlayerTest, SetFactoryDestroysThePreviousOne)
{
    int32_t destroyed = 0;
    PCMPlayer::SetFactory(vmk::make_unique<TestFactory>(m_calls, &destroyed));
    PCMPlayer::SetFactory(vmk::make_unique<TestFactory>(m_calls, nullptr));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PCMPlayerTest, OutputFormatAcceptsEightToFortyEightKilohertz)
{
    PCMPlayer::SetOutputFormat(8000, false);
    EXPECT_EQ(PCMPlayer::GetOutputRate(), 8000);
    EXPECT_FALSE(PCMPlayer::IsStereo());
    PCMPlayer::SetOutputFormat(48000, true);
    EXPECT_EQ(PCMPlayer::GetOutputRate(), 48000);
    EXPECT_TRUE(PCMPlayer::IsStereo());
}

using PCMPlayerDeathTest = PCMPlayerTest;

TEST_F(PCMPlayerDeathTest, ProgrammingFaultsAreFatal)
{
    EXPECT_DEATH(PCMPlayer::SetOutputFormat(7999, true), "invalid frequency");
    EXPECT_DEATH(PCMPlayer::SetOutputFormat(48001, true), "invalid frequency");
    EXPECT_DEATH(PCMPlayer::Create(2, 2048), "invalid player id: 2");
    EXPECT_DEATH(PCMPlayer::Create(-1, 2048), "invalid player id: -1");
    g_outputRate.store(0);
    EXPECT_DEATH(PCMPlayer::Create(0, 2048), "invalid frequency: 0");
}

TEST_F(PCMPlayerTest, FillClearsTheBlockAndFillsItFromTheRoot)
{
    const auto player = MakePlayer();
    vmk::Array<int32_t>& block = player->GetBlock();
    for (uint64_t k = 0; k < block.size(); ++k) {
        block[k] = 99;
    }
    player->Fill(block, 100);
    EXPECT_EQ(block[199], 0);
    EXPECT_EQ(block[200], 99) << "only the frames asked for";
    const auto root = vmk::make_shared<RecordingStream>(7);
    player->SetRoot(root);
    player->Fill(block, 256);
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[511], 7);
    EXPECT_EQ(root->m_fills, 1);
}

TEST_F(PCMPlayerTest, CullingPassesRunEverySixteenthOfASecondOfOutput)
{
    const auto player = MakePlayer();
    const auto root = vmk::make_shared<CountingStream>(0, 0);
    player->SetRoot(root);
    std::vector<int32_t> passes;
    for (int32_t block = 1; block <= 1000; ++block) {
        const int32_t before = root->m_childQueries;
        player->Fill(player->GetBlock(), 256);
        if (root->m_childQueries != before) {
            EXPECT_EQ(root->m_childQueries - before, 2);
            passes.push_back(block);
        }
    }
    ASSERT_GE(passes.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(passes.begin(), passes.begin() + 4), (std::vector<int32_t>{1, 6, 11, 17}));
    for (size_t k = 1; k < passes.size(); ++k) {
        const int32_t gap = passes[k] - passes[k - 1];
        EXPECT_TRUE(gap == 5 || gap == 6) << gap;
    }
    // 1378 frames a pass.
    EXPECT_EQ(passes.size(), size_t(1000 * 256 / 1378 + 1));
}

TEST_F(PCMPlayerTest, TheBudgetLetsThirtyTwoStreamsSound)
{
    const auto player = MakePlayer();
    const auto root = vmk::make_shared<SoundMixer>();
    std::vector<vmk::shared_ptr<RecordingStream>> streams;
    for (int32_t k = 0; k < 40; ++k) {
        streams.push_back(Sounding());
        root->AddStreamNow(streams.back());
    }
    player->SetRoot(root);
    player->Fill(player->GetBlock(), 256);
    // The newest 32 are walked first: 31 below the budget and the one that
    // reaches it.
    for (size_t k = 0; k < streams.size(); ++k) {
        const bool sounding = k >= 8;
        EXPECT_EQ(streams[k]->m_active, sounding) << k;
        EXPECT_EQ(streams[k]->m_fills, sounding ? 1 : 0) << k;
        EXPECT_EQ(streams[k]->m_skips, sounding ? 0 : 1) << k;
        EXPECT_EQ(streams[k]->m_after, nullptr) << "buckets are emptied after the pass";
    }
}

TEST_F(PCMPlayerTest, ASampleAlreadySoundingWaitsForALaterSweep)
{
    for (const int32_t others : {30, 31}) {
        const auto player = MakePlayer();
        const auto root = vmk::make_shared<SoundMixer>();
        const auto shared = MakeSample(Noise(4, 2));
        std::vector<vmk::shared_ptr<RecordingStream>> distinct;
        for (int32_t k = 0; k < others; ++k) {
            distinct.push_back(Sounding());
            root->AddStreamNow(distinct.back());
        }
        const auto second = Sounding(shared);
        const auto first = Sounding(shared);
        root->AddStreamNow(second);
        root->AddStreamNow(first);
        player->SetRoot(root);
        player->Fill(player->GetBlock(), 256);
        EXPECT_TRUE(first->m_active) << others;
        // With 31 others the budget is spent before the sweep in which the
        // shared sample's second stream may sound.
        EXPECT_EQ(second->m_active, others == 30) << others;
        EXPECT_TRUE(distinct.front()->m_active) << others;
        EXPECT_EQ(shared->m_useCount, others == 30 ? 2 : 1);
    }
}

// Streams of one sample spread over sweeps with rising thresholds: the
// third of a sample in the top bucket sounds in sweep -1, a third stream of
// another sample four buckets down in sweep -4, a fourth in the top bucket
// in sweep -5. Fillers a bucket down sound in sweep 6, before all of them;
// the budget cut shows the order.
TEST_F(PCMPlayerTest, SweepsBelowZeroRevisitTheBucketsWithRisingThresholds)
{
    struct Case {
        int32_t fillers;
        std::set<std::string> silent;
    };
    const Case cases[] = {
        {25, {}}, {26, {"X4"}}, {27, {"Z3", "X4"}}, {28, {"X3", "Z3", "X4"}}, {29, {"Z2", "X3", "Z3", "X4"}},
    };
    for (const Case& c : cases) {
        const auto player = MakePlayer();
        const auto root = vmk::make_shared<SoundMixer>();
        const auto x = MakeSample(Noise(4, 3));
        const auto z = MakeSample(Noise(4, 4));
        // Mixers nested 100 deep under the root: depth d has level 255 - d,
        // so depth 31 is the last in the top bucket and depth 100 is in
        // bucket 4.
        std::vector<vmk::shared_ptr<SoundMixer>> chain{root};
        for (int32_t depth = 1; depth < 100; ++depth) {
            chain.push_back(vmk::make_shared<SoundMixer>());
            chain[size_t(depth - 1)]->AddStreamNow(chain.back());
        }
        std::vector<vmk::shared_ptr<RecordingStream>> fillers;
        for (int32_t k = 0; k < c.fillers; ++k) {
            fillers.push_back(Sounding());
            chain[31]->AddStreamNow(fillers.back());
        }
        std::map<std::string, vmk::shared_ptr<RecordingStream>> named;
        named["Z3"] = Sounding(z);
        chain[99]->AddStreamNow(named["Z3"]);
        // The root's children in walk order: X1 X2 X3 X4 Z1 Z2, then the chain.
        for (const char* name : {"Z2", "Z1", "X4", "X3", "X2", "X1"}) {
            named[name] = Sounding(name[0] == 'X' ? x : z);
            root->AddStreamNow(named[name]);
        }
        player->SetRoot(root);
        player->Fill(player->GetBlock(), 256);
        for (const auto& [name, stream] : named) {
            EXPECT_EQ(stream->m_active, c.silent.count(name) == 0) << name << " with " << c.fillers << " fillers";
        }
        for (const auto& filler : fillers) {
            EXPECT_TRUE(filler->m_active);
        }
    }
}

TEST_F(PCMPlayerTest, ThePlayerTaskStepsOnItsOwnThreadUntilShutdown)
{
    const auto player = MakePlayer();
    const auto root = vmk::make_shared<RecordingStream>(1, 0);
    player->SetInput(root);
    ASSERT_NE(player->GetTask(), nullptr);
    EXPECT_TRUE(TaskRunnerManager::Instance().IsRegistered("PCMPlayer::PlayerTask"));
    EXPECT_STREQ(player->GetTask()->GetName(), "PCMPlayer::PlayerTask");
    EXPECT_EQ(player->GetTask()->GetUpdateInterval(), 1);
    EXPECT_EQ(player->GetTask()->GetPriorityMode(), TaskRunner::PRIORITY_REALTIME);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player->m_updates.load() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(player->m_updates.load(), 3);
    EXPECT_NE(player->m_updateThread.load(), std::this_thread::get_id());
    EXPECT_FALSE(player->m_workerMismatch.load()) << "the worker identity names the task's thread during a step";
    player->Shutdown();
    EXPECT_EQ(player->GetTask(), nullptr);
    EXPECT_EQ(g_idWorkerThread.load(), std::thread::id()) << "cleared after each step";
    const int32_t updates = player->m_updates.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(player->m_updates.load(), updates);
    EXPECT_EQ(m_calls.back(), "Close");
    EXPECT_EQ(player->GetRoot(), root) << "the root stays until the player goes";
    player->Stop();
    EXPECT_EQ(m_calls.back(), "Flush");
}

// A player let go while its task runs stops the task first: the task calls
// into the player.
TEST_F(PCMPlayerTest, DestroyingARunningPlayerStopsItsTask)
{
    auto player = MakePlayer();
    player->SetInput(vmk::make_shared<RecordingStream>(1, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player->m_updates.load() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const vmk::shared_ptr<TaskRunner> task = vmk::static_pointer_cast<TaskRunner>(player->GetTask());
    player.reset();
    EXPECT_FALSE(TaskRunnerManager::Instance().IsRunning(*task));
    EXPECT_TRUE(task->IsStopRequested());
}

TEST_F(PCMPlayerTest, PausedIsAFlagForAnyThread)
{
    const auto player = MakePlayer();
    std::thread([&] { player->SetPaused(1); }).join();
    EXPECT_TRUE(player->IsPaused());
    player->SetPaused(0);
    EXPECT_FALSE(player->IsPaused());
}

TEST_F(PCMPlayerDeathTest, SetInputOnceAndOnTheMainThreadOnly)
{
    const auto player = MakePlayer();
    player->SetInput(vmk::make_shared<RecordingStream>(1, 0));
    EXPECT_DEATH(player->SetInput(vmk::make_shared<RecordingStream>(1, 0)),
                 "PCMPlayer::SetInput can be called at most once");
    player->Shutdown();
    const auto other = MakePlayer();
    std::thread elsewhere([] {});
    g_idMainThread.store(elsewhere.get_id());
    elsewhere.join();
    EXPECT_DEATH(other->SetInput(vmk::make_shared<RecordingStream>(1, 0)), "g_idMainThread");
    EXPECT_DEATH(other->Shutdown(), "g_idMainThread");
    EXPECT_DEATH(other->Stop(), "g_idMainThread");
}

} // namespace
} // namespace zun::tidemark::sound::test
