// The stream mixer: requests from any thread applied in order at the next
// fill, newest child first, self-unlinking children, moves between mixers,
// and threads pushing while the worker fills.

#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

std::vector<std::string> g_warnings;

void CollectWarning(const char* message)
{
    g_warnings.push_back(message);
}

// Writes its name into a shared log on every call.
class LoggingStream : public RecordingStream {
public:
    LoggingStream(std::vector<int32_t>& log, int32_t id) : m_log(log), m_id(id) {}
    void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) override
    {
        m_log.push_back(m_id);
        RecordingStream::Fill(block, offset, count);
    }
    void Skip(int32_t count) override
    {
        m_log.push_back(-m_id);
        RecordingStream::Skip(count);
    }

private:
    std::vector<int32_t>& m_log;
    int32_t m_id;
};

class SoundMixerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals(22050, false);
        m_previousSink = g_soundWarnings.SetSink(&CollectWarning);
        g_warnings.clear();
    }
    void TearDown() override { g_soundWarnings.SetSink(m_previousSink); }

    vmk::shared_ptr<LoggingStream> Stream(int32_t id) { return vmk::make_shared<LoggingStream>(m_log, id); }
    void FillOnce(SoundMixer& mixer)
    {
        vmk::Array<int32_t> block(256);
        mixer.Fill(block, 0, 256);
    }

    std::vector<int32_t> m_log;
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(SoundMixerTest, RequestsApplyAtTheNextFillInTheOrderPushed)
{
    struct Case {
        const char* name;
        std::vector<int32_t> kinds; // 1 add, 0 remove, in order
        bool linked;
    };
    const Case cases[] = {
        {"add", {1}, true},
        {"add then remove", {1, 0}, false},
        {"remove then add", {0, 1}, true},
        {"add twice", {1, 1}, true},
        {"remove unlinked", {0}, false},
        {"add remove add", {1, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SoundMixer mixer;
        const auto stream = Stream(1);
        for (const int32_t kind : c.kinds) {
            kind == 1 ? mixer.AddStream(stream) : mixer.RemoveStream(stream);
        }
        EXPECT_FALSE(stream->IsLinked()) << c.name << ": nothing before the worker runs";
        FillOnce(mixer);
        EXPECT_EQ(stream->IsLinked(), c.linked) << c.name;
        EXPECT_EQ(stream->m_fills, c.linked ? 1 : 0) << c.name;
    }
}

TEST_F(SoundMixerTest, NewestChildrenComeFirst)
{
    SoundMixer mixer;
    for (int32_t id = 1; id <= 3; ++id) {
        mixer.AddStream(Stream(id));
    }
    FillOnce(mixer);
    EXPECT_EQ(m_log, (std::vector<int32_t>{3, 2, 1}));
    std::vector<int32_t> iterated;
    for (auto child = mixer.FirstSubStream(); child != nullptr; child = mixer.NextSubStream()) {
        iterated.push_back(int32_t(static_cast<LoggingStream*>(child.get())->m_fills));
        EXPECT_GE(child.use_count(), 2);
    }
    EXPECT_EQ(iterated.size(), 3u);
    // A second add moves a child to the front.
    m_log.clear();
    const auto fourth = Stream(4);
    mixer.AddStreamNow(fourth);
    mixer.AddStreamNow(fourth);
    FillOnce(mixer);
    EXPECT_EQ(m_log, (std::vector<int32_t>{4, 3, 2, 1}));
}

TEST_F(SoundMixerTest, AChildThatLeavesDuringItsCallDoesNotStopTheWalk)
{
    for (const bool active : {true, false}) {
        m_log.clear();
        SoundMixer mixer;
        vmk::shared_ptr<LoggingStream> streams[3];
        for (int32_t id = 1; id <= 3; ++id) {
            streams[id - 1] = Stream(id);
            streams[id - 1]->m_active = active;
            mixer.AddStreamNow(streams[id - 1]);
        }
        streams[1]->m_unlinkInFill = true;
        // The list holds the only reference to the child that leaves.
        streams[1] = nullptr;
        FillOnce(mixer);
        const std::vector<int32_t> expected = active ? std::vector<int32_t>{3, 2, 1} : std::vector<int32_t>{-3, -2, -1};
        EXPECT_EQ(m_log, expected);
        m_log.clear();
        FillOnce(mixer);
        EXPECT_EQ(m_log.size(), 2u);
    }
}

TEST_F(SoundMixerTest, InactiveChildrenAreSkippedInStepAndSkipPassesToAll)
{
    SoundMixer mixer;
    const auto sounding = vmk::make_shared<RecordingStream>(5);
    const auto quiet = vmk::make_shared<RecordingStream>(7);
    quiet->m_active = false;
    mixer.AddStreamNow(sounding);
    mixer.AddStreamNow(quiet);
    vmk::Array<int32_t> block(256);
    mixer.Fill(block, 10, 100);
    EXPECT_EQ(block[9], 0);
    EXPECT_EQ(block[10], 5);
    EXPECT_EQ(block[109], 5);
    EXPECT_EQ(block[110], 0);
    EXPECT_EQ(quiet->m_skips, 1);
    EXPECT_EQ(quiet->m_frames, 100);
    mixer.Skip(30);
    EXPECT_EQ(sounding->m_skips, 1);
    EXPECT_EQ(sounding->m_frames, 130);
    EXPECT_EQ(quiet->m_frames, 130);
}

TEST_F(SoundMixerTest, AnEmptyMixerAddsNothing)
{
    SoundMixer mixer;
    vmk::Array<int32_t> block(256);
    block[3] = 42;
    mixer.Fill(block, 0, 256);
    EXPECT_EQ(block[3], 42);
    EXPECT_EQ(mixer.FirstSubStream(), nullptr);
    EXPECT_EQ(mixer.NextSubStream(), nullptr);
    EXPECT_EQ(mixer.IsActive(), 0);
}

TEST_F(SoundMixerTest, AddingAChildOfAnotherMixerMovesIt)
{
    SoundMixer first;
    SoundMixer second;
    const auto stream = Stream(1);
    first.AddStreamNow(stream);
    first.AddStreamNow(Stream(2));
    second.AddStream(stream);
    FillOnce(second);
    m_log.clear();
    FillOnce(first);
    EXPECT_EQ(m_log, (std::vector<int32_t>{2}));
    m_log.clear();
    FillOnce(second);
    EXPECT_EQ(m_log, (std::vector<int32_t>{1}));
}

TEST_F(SoundMixerTest, AMissingStreamIsIgnoredWithAWarning)
{
    SoundMixer mixer;
    mixer.AddStream(nullptr);
    mixer.RemoveStream(nullptr);
    FillOnce(mixer);
    EXPECT_FALSE(mixer.HasChildren());
    ASSERT_EQ(g_warnings.size(), 2u);
    EXPECT_NE(g_warnings[0].find("AddStream"), std::string::npos);
}

TEST_F(SoundMixerTest, DestroyingAMixerReleasesItsChildrenAndPendingRequests)
{
    const auto linked = Stream(1);
    const auto pending = Stream(2);
    {
        SoundMixer mixer;
        mixer.AddStreamNow(linked);
        mixer.AddStream(pending);
        EXPECT_EQ(linked.use_count(), 2);
        EXPECT_EQ(pending.use_count(), 2);
    }
    EXPECT_FALSE(linked->IsLinked());
    EXPECT_EQ(linked.use_count(), 1);
    EXPECT_EQ(pending.use_count(), 1);
}

// A long chain of children is released without unwinding one frame per
// child.
TEST_F(SoundMixerTest, AVeryLongChildListIsReleased)
{
    auto mixer = std::make_unique<SoundMixer>();
    for (int32_t k = 0; k < 200000; ++k) {
        mixer->AddStreamNow(vmk::make_shared<RecordingStream>());
    }
    mixer.reset();
}

// Threads push adds and removes while the worker fills; every thread ends
// with its streams in a known state, which the tree shows once the last
// requests are applied. Run under the thread sanitizer.
TEST_F(SoundMixerTest, ThreadsMayPushWhileTheWorkerFills)
{
    constexpr int32_t THREADS = 4;
    constexpr int32_t STREAMS = 8;
    constexpr int32_t ROUNDS = 300;
    SoundMixer mixer;
    std::vector<vmk::shared_ptr<RecordingStream>> streams;
    for (int32_t k = 0; k < THREADS * STREAMS; ++k) {
        streams.push_back(vmk::make_shared<RecordingStream>(1));
    }
    std::atomic<int32_t> finished{0};
    std::vector<std::thread> pushers;
    for (int32_t t = 0; t < THREADS; ++t) {
        pushers.emplace_back([&, t] {
            for (int32_t round = 0; round < ROUNDS; ++round) {
                for (int32_t k = 0; k < STREAMS; ++k) {
                    const auto& stream = streams[size_t(t * STREAMS + k)];
                    (round + k) % 2 == 0 ? mixer.AddStream(stream) : mixer.RemoveStream(stream);
                }
            }
            // Last word: even streams in, odd ones out.
            for (int32_t k = 0; k < STREAMS; ++k) {
                const auto& stream = streams[size_t(t * STREAMS + k)];
                k % 2 == 0 ? mixer.AddStream(stream) : mixer.RemoveStream(stream);
            }
            finished.fetch_add(1);
        });
    }
    g_idWorkerThread.store(std::this_thread::get_id());
    vmk::Array<int32_t> block(256);
    int32_t fills = 0;
    while (finished.load() < THREADS || fills < 10) {
        mixer.Fill(block, 0, 256);
        ++fills;
    }
    for (std::thread& pusher : pushers) {
        pusher.join();
    }
    vmk::Array<int32_t> last(256);
    mixer.Fill(last, 0, 256);
    g_idWorkerThread.store(std::thread::id());
    int32_t children = 0;
    for (auto child = mixer.FirstSubStream(); child != nullptr; child = mixer.NextSubStream()) {
        ++children;
    }
    EXPECT_EQ(children, THREADS * STREAMS / 2);
    for (size_t k = 0; k < streams.size(); ++k) {
        EXPECT_EQ(streams[k]->IsLinked(), k % 2 == 0) << k;
    }
    EXPECT_EQ(last[0], THREADS * STREAMS / 2);
}

} // namespace
} // namespace zun::tidemark::sound::test
