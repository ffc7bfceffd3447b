// The decoding worker, driven on the test's thread (its task and update
// bodies called directly, its messages delivered by the manager): frames
// equal stb_vorbis's whole-file decode whether the stream comes whole, in
// pages or cut inside pages; consumed counts add up to every byte; failed
// headers and a continuation without a stream end the voice's wait.

#include "libs/hal/audio/AudioLog.h"
#include "libs/hal/audio/DecoderMessage.h"
#include "libs/hal/audio/workers/VorbisWorker.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "tests/support/content/OggFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zun {
namespace {

using testcontent::Bytes;

// Writes an Ogg page's checksum: CRC-32 of polynomial 0x04C11DB7, not
// reflected, starting from 0, over the page with its checksum field zero.
void SealPage(Bytes& page)
{
    std::fill(page.begin() + 22, page.begin() + 26, 0);
    uint32_t crc = 0;
    for (const uint8_t byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x04C11DB7U : crc << 1;
        }
    }
    for (int k = 0; k < 4; ++k) {
        page[22 + k] = uint8_t(crc >> (8 * k));
    }
}

// Appends a page of the given packets (each under 255 bytes, so one lacing
// value each), serial 7, no granule position.
void AppendPage(Bytes& ogg, uint32_t sequence, uint8_t flags, const std::vector<Bytes>& packets)
{
    Bytes page = {'O', 'g', 'g', 'S', 0, flags};
    page.insert(page.end(), 8, 0xFF);
    for (const uint32_t word : {7U, sequence, 0U}) {
        for (int k = 0; k < 4; ++k) {
            page.push_back(uint8_t(word >> (8 * k)));
        }
    }
    page.push_back(uint8_t(packets.size()));
    for (const Bytes& packet : packets) {
        page.push_back(uint8_t(packet.size()));
    }
    for (const Bytes& packet : packets) {
        page.insert(page.end(), packet.begin(), packet.end());
    }
    SealPage(page);
    ogg.insert(ogg.end(), page.begin(), page.end());
}

// Page start offsets of an Ogg stream.
std::vector<size_t> PageStarts(const Bytes& ogg)
{
    std::vector<size_t> starts;
    size_t pos = 0;
    while (pos + 27 <= ogg.size() && std::memcmp(ogg.data() + pos, "OggS", 4) == 0) {
        starts.push_back(pos);
        const size_t segments = ogg[pos + 26];
        size_t body = 0;
        for (size_t k = 0; k < segments; ++k) {
            body += ogg[pos + 27 + k];
        }
        pos += 27 + segments + body;
    }
    return starts;
}

struct Received {
    std::vector<float> samples;
    uint64_t consumed = 0;
    int progress = 0;
    int blocks = 0;
    int failed = 0;
    uint64_t sinceSubmit = 0;
};

class VorbisWorkerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_worker = vmk::make_shared<VorbisWorker>();
        m_worker->SetCallback([this](const vmk::shared_ptr<Packet>& message) {
            DecoderMessage fields;
            switch (ReadDecoderMessage(message->GetData(), message->GetSize(), fields)) {
            case DecoderMessageStatus::DECODED_BLOCK: {
                ++m_received.blocks;
                const size_t at = m_received.samples.size();
                m_received.samples.resize(at + size_t(fields.m_frames) * fields.m_channels);
                std::memcpy(m_received.samples.data() + at, message->GetData() + fields.m_samplesOffset,
                            size_t(fields.m_frames) * fields.m_channels * sizeof(float));
                break;
            }
            case DecoderMessageStatus::PROGRESS:
                ++m_received.progress;
                break;
            case DecoderMessageStatus::STREAM_FAILED:
                ++m_received.failed;
                break;
            default:
                ADD_FAILURE() << "unexpected message";
            }
            m_received.consumed += fields.m_consumed;
            m_received.sinceSubmit += fields.m_consumed;
        });
        m_previousSink = g_audioWarnings.SetSink([](const char*) { ++s_warnings; });
        s_warnings = 0;
    }
    void TearDown() override
    {
        g_audioWarnings.SetSink(m_previousSink);
        TaskRunnerManager::Instance().DispatchPostedMessages();
    }

    void Submit(uint8_t command, const uint8_t* pBytes, size_t size)
    {
        auto packet = vmk::make_shared<Packet>(uint64_t(size) + 1);
        packet->PutUInt8(command);
        packet->PutBytes(pBytes, size);
        m_received.sinceSubmit = 0;
        m_worker->ProcessTask(packet);
    }

    // Updates and deliveries until the piece is reported consumed (as a
    // voice waits before it sends the next), with a bound on the steps.
    void Drain(size_t pieceSize)
    {
        for (int step = 0; step < 10000 && m_received.sinceSubmit < pieceSize && m_received.failed == 0; ++step) {
            m_worker->OnUpdate(0, 0.004F);
            TaskRunnerManager::Instance().DispatchPostedMessages();
        }
    }

    // Plays the stream cut at `cuts` as a voice would send it.
    void Play(const Bytes& ogg, const std::vector<size_t>& cuts)
    {
        size_t from = 0;
        for (size_t i = 0; i <= cuts.size(); ++i) {
            const size_t to = i < cuts.size() ? cuts[i] : ogg.size();
            Submit(i == 0 ? VorbisWorker::COMMAND_STREAM_START : VorbisWorker::COMMAND_CONTINUATION,
                   ogg.data() + from, to - from);
            Drain(to - from);
            ASSERT_GE(m_received.sinceSubmit, to - from) << "piece " << i << " never reported consumed";
            from = to;
        }
    }

    static inline int s_warnings = 0;
    WarningChannel::Sink m_previousSink = nullptr;
    vmk::shared_ptr<VorbisWorker> m_worker;
    Received m_received;
};

TEST_F(VorbisWorkerTest, FramesEqualTheWholeFileDecodeHoweverTheStreamIsCut)
{
    for (const char* name : {"sweep", "loud"}) {
        const Bytes ogg = testcontent::ReadOggFixture(name);
        std::vector<float> reference;
        ASSERT_TRUE(testcontent::DecodeWholeOgg(ogg, reference));
        const std::vector<size_t> pages = PageStarts(ogg);
        // Identification header alone on the first page, comment and setup
        // on the second: the audio begins on the third.
        ASSERT_GE(pages.size(), 3U);
        const size_t audio = pages[2];
        struct Case {
            const char* how;
            std::vector<size_t> cuts;
        };
        std::vector<Case> cases;
        cases.push_back({"whole", {}});
        // Headers in the first piece, then one piece a page.
        cases.push_back({"at pages", std::vector<size_t>(pages.begin() + 2, pages.end())});
        std::vector<size_t> inside;
        for (size_t at = audio + 300; at < ogg.size(); at += 377) {
            inside.push_back(at);
        }
        cases.push_back({"inside pages", inside});
        std::vector<size_t> small;
        for (size_t at = audio + 10; at < ogg.size(); at += 61) {
            small.push_back(at);
        }
        cases.push_back({"small pieces", small});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.how);
            m_received = Received{};
            Play(ogg, c.cuts);
            EXPECT_EQ(m_received.failed, 0);
            EXPECT_EQ(m_received.consumed, ogg.size()) << "every byte is accounted for";
            // The push decoder does not trim the last block to the stream's
            // end as the whole-file decode does: compare what both have.
            ASSERT_GE(m_received.samples.size(), reference.size());
            EXPECT_LE(m_received.samples.size(), reference.size() + 1024);
            EXPECT_TRUE(std::equal(reference.begin(), reference.end(), m_received.samples.begin()));
        }
    }
}

// A stream of many one-byte packets (each a silent block: the packet ends
// before its floor) takes many decode steps. An update takes at most its
// share of them and the rest follow in later updates, with the frames the
// whole-file decode gives.
TEST_F(VorbisWorkerTest, UpdatesShareTheStepsOfALongPiece)
{
    const Bytes fixture = testcontent::ReadOggFixture("sweep");
    const std::vector<size_t> pages = PageStarts(fixture);
    ASSERT_GE(pages.size(), 3U);
    // The header pages, silent blocks, then the fixture's audio pages
    // renumbered after them, so that real frames follow the silence.
    Bytes ogg(fixture.begin(), fixture.begin() + std::ptrdiff_t(pages[2]));
    constexpr int SILENT_PAGES = 6;
    const std::vector<Bytes> silent(255, Bytes{0});
    for (int page = 0; page < SILENT_PAGES; ++page) {
        AppendPage(ogg, uint32_t(2 + page), 0, silent);
    }
    for (size_t k = 2; k < pages.size(); ++k) {
        Bytes page(fixture.begin() + std::ptrdiff_t(pages[k]),
                   k + 1 < pages.size() ? fixture.begin() + std::ptrdiff_t(pages[k + 1]) : fixture.end());
        const uint32_t sequence = uint32_t(k + SILENT_PAGES);
        for (int b = 0; b < 4; ++b) {
            page[18 + b] = uint8_t(sequence >> (8 * b));
        }
        SealPage(page);
        ogg.insert(ogg.end(), page.begin(), page.end());
    }
    std::vector<float> reference;
    ASSERT_TRUE(testcontent::DecodeWholeOgg(ogg, reference));

    Submit(VorbisWorker::COMMAND_STREAM_START, ogg.data(), ogg.size());
    int updates = 0;
    int fullUpdates = 0;
    for (; updates < 1000 && m_received.consumed < ogg.size() && m_received.failed == 0; ++updates) {
        const int before = m_received.blocks + m_received.progress;
        m_worker->OnUpdate(0, 0.004F);
        TaskRunnerManager::Instance().DispatchPostedMessages();
        const int messages = m_received.blocks + m_received.progress - before;
        ASSERT_LE(messages, VorbisWorker::MAX_STEPS_PER_UPDATE) << "update " << updates;
        fullUpdates += messages == VorbisWorker::MAX_STEPS_PER_UPDATE ? 1 : 0;
    }
    EXPECT_EQ(m_received.failed, 0);
    EXPECT_EQ(m_received.consumed, ogg.size());
    EXPECT_GE(m_received.blocks, SILENT_PAGES * 255);
    EXPECT_GE(fullUpdates, SILENT_PAGES * 255 / VorbisWorker::MAX_STEPS_PER_UPDATE);
    ASSERT_GE(m_received.samples.size(), reference.size());
    EXPECT_LE(m_received.samples.size(), reference.size() + 1024);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), m_received.samples.begin()));
    EXPECT_TRUE(std::any_of(reference.begin(), reference.end(), [](float sample) { return sample != 0.0F; }));
}

TEST_F(VorbisWorkerTest, BadStreamsEndTheWaitWithAFailure)
{
    const Bytes ogg = testcontent::ReadOggFixture("short");
    // Header pages cut short.
    Submit(VorbisWorker::COMMAND_STREAM_START, ogg.data(), 200);
    TaskRunnerManager::Instance().DispatchPostedMessages();
    EXPECT_EQ(m_received.failed, 1);
    EXPECT_EQ(s_warnings, 1);
    EXPECT_FALSE(m_worker->HasOpenStream());
    // A continuation without a stream.
    Submit(VorbisWorker::COMMAND_CONTINUATION, ogg.data() + 200, 100);
    TaskRunnerManager::Instance().DispatchPostedMessages();
    EXPECT_EQ(m_received.failed, 2);
    // Other commands are ignored.
    Submit(7, ogg.data(), ogg.size());
    m_worker->OnUpdate(0, 0.004F);
    TaskRunnerManager::Instance().DispatchPostedMessages();
    EXPECT_EQ(m_received.failed, 2);
    EXPECT_EQ(m_received.blocks, 0);
    // Not a stream at all.
    const Bytes junk(3000, 0x5A);
    Submit(VorbisWorker::COMMAND_STREAM_START, junk.data(), junk.size());
    TaskRunnerManager::Instance().DispatchPostedMessages();
    EXPECT_EQ(m_received.failed, 3);
    // A new stream start after failures decodes again.
    m_received = Received{};
    Play(ogg, {});
    EXPECT_GT(m_received.blocks, 0);
    EXPECT_EQ(m_received.consumed, ogg.size());
}

} // namespace
} // namespace zun
