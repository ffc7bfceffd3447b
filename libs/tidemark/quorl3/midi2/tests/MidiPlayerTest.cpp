// The synthesiser on the test thread: commands, the song clock and its
// events, channels and controllers, voices and their steps, retrigger.

#include "libs/tidemark/quorl3/midi2/tests/MidiTestSupport.h"

#include <cmath>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zun::tidemark::midi2::test {
namespace {

class MidiPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals();
        m_player = vmk::make_shared<MidiPlayer>();
        m_player->AddPatch(0, UniformPatch(ConstantSample(100)));
    }

    void Play(const MidiSong& song, bool loop = false)
    {
        ErrorInfo error;
        m_player->Play(song, loop, error);
        ASSERT_FALSE(error.HasError()) << error.GetMessage();
    }

    // Fills `blocks` blocks of `frames` and gives the first frame (counted
    // from the start) that sounds, or -1.
    int64_t FirstSoundingFrame(int32_t blocks, int32_t frames)
    {
        for (int32_t b = 0; b < blocks; ++b) {
            vmk::Array<int32_t> block = Block(frames);
            m_player->Fill(block, 0, frames);
            const int32_t first = FirstSound(block);
            if (first >= 0) {
                return int64_t(b) * frames + first;
            }
        }
        return -1;
    }

    vmk::shared_ptr<MidiPlayer> m_player;
};

TEST_F(MidiPlayerTest, EventsSoundFromTheFirstFrameWhoseClockReachesThem)
{
    // One frame of the clock at division 96 and 22050 Hz.
    const int64_t step = int64_t(1000000) * 96 / 22050;
    struct Case {
        const char* name;
        SongTrack track;
        int64_t frame;
    } cases[] = {
        {"tick 10 at the default tempo", {On(10, 0, 60), SongEvent::End(100)}, (10 * 500000 + step - 1) / step},
        {"at the end of a block: frame 0 of the next",
         {SongEvent::Tempo(0, uint32_t(step)), On(256, 0, 60), SongEvent::End(100)},
         256},
        {"after a tempo change",
         {SongEvent::Tempo(0, 250000), SongEvent::Tempo(96, 125000), On(96, 0, 60), SongEvent::End(100)},
         (96 * 250000 + 96 * 125000 + step - 1) / step},
        {"a track that starts late", {On(200, 0, 60), SongEvent::End(1)}, (200 * 500000 + step - 1) / step},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Play(SongOf({c.track}));
        EXPECT_EQ(FirstSoundingFrame(200, 256), c.frame);
    }
}

TEST_F(MidiPlayerTest, SongsEndStopAndLoop)
{
    {
        SCOPED_TRACE("a stop and a play in one block: the stop wins");
        Play(SongOf({{On(0, 0, 60), SongEvent::End(10)}}));
        m_player->Stop();
        EXPECT_FALSE(m_player->IsPlaying());
        vmk::Array<int32_t> block = Block(256);
        m_player->Fill(block, 0, 256);
        EXPECT_FALSE(m_player->HasSong());
        EXPECT_EQ(FirstSound(block), -1);
    }
    {
        SCOPED_TRACE("a song the reader refuses leaves a pending play as it was");
        Play(SongOf({{On(0, 0, 60), SongEvent::End(10)}}));
        ErrorInfo error;
        m_player->Play(MidiSong(), false, error);
        EXPECT_TRUE(error.HasError());
        EXPECT_TRUE(m_player->IsPlaying());
        vmk::Array<int32_t> block = Block(256);
        m_player->Fill(block, 0, 256);
        EXPECT_TRUE(m_player->HasSong());
        EXPECT_EQ(FirstSound(block), 0);
        m_player->Stop();
        m_player->Skip(1);
    }
    {
        SCOPED_TRACE("a song whose events all lie at tick 0 does not loop");
        Play(SongOf({{On(0, 0, 60), Off(0, 0, 60), SongEvent::End(0)}}), true);
        vmk::Array<int32_t> block = Block(256);
        m_player->Fill(block, 0, 256);
        EXPECT_FALSE(m_player->HasSong());
        EXPECT_FALSE(m_player->IsPlaying());
    }
    {
        SCOPED_TRACE("a looping song starts again where it ended");
        Play(SongOf({{On(0, 0, 60), Off(96, 0, 60), SongEvent::End(0)}}), true);
        for (int i = 0; i < 20; ++i) {
            vmk::Array<int32_t> block = Block(1024);
            m_player->Fill(block, 0, 1024);
        }
        EXPECT_TRUE(m_player->HasSong());
        EXPECT_TRUE(m_player->IsPlaying());
        // A new voice every half second: the ones before it are released.
        EXPECT_NE(m_player->GetNoteVoice(0, 60), nullptr);
    }
    {
        SCOPED_TRACE("a looping song of tempo 0 restarts at most once a block");
        Play(SongOf({{SongEvent::Tempo(0, 0), On(5, 0, 60), Off(5, 0, 60), SongEvent::End(5)}}), true);
        for (int i = 0; i < 4; ++i) {
            vmk::Array<int32_t> block = Block(256);
            m_player->Fill(block, 0, 256);
            m_player->Skip(256);
        }
        EXPECT_TRUE(m_player->HasSong());
        EXPECT_LE(VoiceCount(*m_player), 2 * 8 + 1);
    }
}

TEST_F(MidiPlayerTest, APausedPlayerMixesItsVoicesButHoldsTheSong)
{
    Play(SongOf({{On(0, 0, 60), On(200, 0, 62), SongEvent::End(1000)}}));
    vmk::Array<int32_t> block = Block(256);
    m_player->Fill(block, 0, 256);
    const int64_t now = m_player->GetNow();
    m_player->SetPaused(1);
    for (int i = 0; i < 100; ++i) {
        vmk::Array<int32_t> more = Block(256);
        m_player->Fill(more, 0, 256);
        EXPECT_NE(FirstSound(more), -1);
    }
    EXPECT_EQ(m_player->GetNow(), now);
    EXPECT_EQ(m_player->GetNoteVoice(0, 62), nullptr);
    m_player->SetPaused(0);
    for (int i = 0; i < 100; ++i) {
        m_player->Skip(256);
    }
    EXPECT_NE(m_player->GetNoteVoice(0, 62), nullptr);
}

TEST_F(MidiPlayerTest, ChannelsFollowTheControllerTable)
{
    using Check = std::function<void(const MidiPlayer::Channel&)>;
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        Check check;
    };
    const std::vector<Case> cases = {
        {"bank MSB 1 then program 5", {Word(0xB2, 0, 1), Word(0xC2, 5)},
         [](const auto& c) { EXPECT_EQ(c.m_program, 16389); }},
        {"bank LSB 1 then program 0", {Word(0xB2, 32, 1), Word(0xC2, 0)},
         [](const auto& c) { EXPECT_EQ(c.m_program, 128); }},
        {"data entry after a non-registered parameter changes nothing",
         {Word(0xB2, 99, 0), Word(0xB2, 98, 0), Word(0xB2, 6, 12)},
         [](const auto& c) { EXPECT_EQ(c.m_bendRange, 256); }},
        {"data entry after registered parameter 0 sets the bend range",
         {Word(0xB2, 101, 0), Word(0xB2, 100, 0), Word(0xB2, 6, 12), Word(0xB2, 38, 3)},
         [](const auto& c) { EXPECT_EQ(c.m_bendRange, 12 * 128 + 3); }},
        {"after a controller reset, data entry waits for parameter 0 again",
         {Word(0xB2, 101, 0), Word(0xB2, 100, 0), Word(0xB2, 121, 0), Word(0xB2, 6, 12)},
         [](const auto& c) {
             EXPECT_EQ(c.m_bendRange, 256);
             EXPECT_EQ(c.m_rpn, 0x7fff);
         }},
        {"14-bit volume, pan, expression, modulation, portamento time and sample offset",
         {Word(0xB2, 7, 1), Word(0xB2, 39, 2), Word(0xB2, 10, 3), Word(0xB2, 42, 4), Word(0xB2, 11, 5),
          Word(0xB2, 43, 6), Word(0xB2, 1, 7), Word(0xB2, 33, 8), Word(0xB2, 5, 9), Word(0xB2, 37, 10),
          Word(0xB2, 16, 11), Word(0xB2, 48, 12)},
         [](const auto& c) {
             EXPECT_EQ(c.m_volume, 130);
             EXPECT_EQ(c.m_pan, 388);
             EXPECT_EQ(c.m_expression, 646);
             EXPECT_EQ(c.m_modulation, 904);
             EXPECT_EQ(c.m_portamentoTime, 1162);
             EXPECT_EQ(c.m_sampleOffset, 1420);
         }},
        {"pitch bend 0, 64 is the centre", {Word(0xE2, 5, 5), Word(0xE2, 0, 64)},
         [](const auto& c) { EXPECT_EQ(c.m_pitchBend, 8192); }},
        {"retrigger control 0", {Word(0xB2, 17, 0), Word(0xB2, 49, 0)},
         [](const auto& c) { EXPECT_EQ(c.m_retriggerRate, 2097152); }},
        {"retrigger control 16383", {Word(0xB2, 17, 127), Word(0xB2, 49, 127)},
         [](const auto& c) { EXPECT_EQ(c.m_retriggerRate, int32_t(std::pow(2.0, 16383 * 9.0 / 16384) * 2097152 + 0.5)); }},
        {"switches", {Word(0xB2, 64, 64), Word(0xB2, 65, 127), Word(0xB2, 81, 100), Word(0xB2, 65, 63)},
         [](const auto& c) { EXPECT_EQ(c.m_flags, MidiPlayer::SUSTAIN | MidiPlayer::RETRIGGER); }},
        {"the reset word", {Word(0xB2, 7, 1), Word(0xB2, 0, 1), Word(0xFF)},
         [](const auto& c) {
             EXPECT_EQ(c.m_volume, 12800);
             EXPECT_EQ(c.m_bank, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiPlayer player;
        for (uint32_t word : c.words) {
            player.DispatchEvent(word);
        }
        c.check(player.GetChannel(2));
        EXPECT_EQ(player.GetChannel(3).m_program, 0);
    }
}

TEST_F(MidiPlayerTest, ProgramChangesAndDefaultProgramsKeepOrClearTheClassTable)
{
    testcontent::PatchDesc layout;
    layout.sampleWords = {1};
    layout.keyVolumes = {63};
    layout.classValues = {3}; // class 2 for every key
    layout.sets.resize(1);
    const testcontent::Bytes file = testcontent::WritePatch(layout);
    auto patch = vmk::make_shared<MidiPatch>();
    ASSERT_TRUE(patch->Decode(file.data(), file.size()));
    for (auto& slot : patch->m_samples) {
        slot = ConstantSample(10);
    }
    m_player->AddPatch(0, patch);
    m_player->DispatchEvent(Word(0x91, 60, 100));
    MidiVoice* first = m_player->GetClassVoice(1, 2);
    ASSERT_NE(first, nullptr);
    // A second note of the class releases the first.
    m_player->DispatchEvent(Word(0x91, 61, 100));
    EXPECT_FALSE(first->IsHeld());
    EXPECT_EQ(m_player->GetNoteVoice(1, 60), nullptr);
    ASSERT_NE(m_player->GetClassVoice(1, 2), nullptr);
    // The same program keeps the table; another clears it.
    m_player->DispatchEvent(Word(0xC1, 0));
    EXPECT_NE(m_player->GetClassVoice(1, 2), nullptr);
    m_player->DispatchEvent(Word(0xC1, 1));
    EXPECT_EQ(m_player->GetClassVoice(1, 2), nullptr);
    // A queued default program applies at the next block, with its bank.
    m_player->SetChannelProgram(9, 128);
    m_player->Skip(1);
    EXPECT_EQ(m_player->GetChannel(9).m_program, 128);
    EXPECT_EQ(m_player->GetChannel(9).m_bank, 128);
    m_player->DispatchEvent(Word(0xC9, 3));
    EXPECT_EQ(m_player->GetChannel(9).m_program, 131);
    m_player->Reset();
    EXPECT_EQ(m_player->GetChannel(9).m_program, 128);
}

TEST_F(MidiPlayerTest, VoicePitchAndVolume)
{
    m_player->DispatchEvent(Word(0x90, 60, 127));
    MidiVoice* v = m_player->GetNoteVoice(0, 60);
    ASSERT_NE(v, nullptr);
    // Key 60 plays the sample at its own rate: one sample a frame.
    EXPECT_EQ(m_player->CalcVoiceRate(*v), 256);
    m_player->DispatchEvent(Word(0xE0, 127, 127));
    EXPECT_EQ(m_player->CalcVoiceRate(*v), int32_t(std::pow(2.0, 511 / 3072.0) * 256 + 0.5));
    m_player->DispatchEvent(Word(0xE0, 0, 0));
    EXPECT_EQ(m_player->CalcVoiceRate(*v), int32_t(std::pow(2.0, -512 / 3072.0) * 256 + 0.5));
    m_player->DispatchEvent(Word(0xE0, 0, 64));

    // Steps below 2 are 1; steps past the stream's bound are the bound.
    const int32_t base = v->m_pitchBase;
    v->m_pitchBase = -40000;
    EXPECT_EQ(m_player->CalcVoiceRate(*v), 1);
    v->m_pitchBase = 127 * 256 + 50000;
    EXPECT_EQ(m_player->CalcVoiceRate(*v), sound::WaveStream::MAX_PITCH);
    v->m_pitchBase = base;

    // Volume: (12800 x 16383 + 4096) >> 13 = 25598, squared, times the note
    // volume (velocity^2 x patch volume 256 x key volume 64 + 1024) >> 11, at
    // unity player volume. Velocity 127 passes the stream's bound.
    const int64_t channel = (int64_t(25598) * 25598 + 16384) >> 15;
    EXPECT_EQ(v->m_noteVolume, (int64_t(127) * 127 * 256 * 64 + 1024) >> 11);
    EXPECT_EQ(m_player->CalcVoiceVolume(*v), sound::WaveStream::MAX_VOLUME);
    const int64_t note = (int64_t(64) * 64 * 256 * 64 + 1024) >> 11;
    v->m_noteVolume = static_cast<int32_t>(note);
    EXPECT_EQ(m_player->CalcVoiceVolume(*v), (((channel * note + 16384) >> 15) * 256 + 128) >> 8);
    m_player->SetVolume(100);
    m_player->Skip(1);
    EXPECT_EQ(m_player->CalcVoiceVolume(*v), (((channel * note + 16384) >> 15) * 100 + 128) >> 8);
    m_player->SetVolume(256);
    m_player->Skip(1);
    // The loudest channel and note (32759 x 256032 in 32 bits would wrap)
    // stay at the stream's bound.
    m_player->DispatchEvent(Word(0xB0, 7, 127));
    m_player->DispatchEvent(Word(0xB0, 39, 127));
    v->m_noteVolume = 256032;
    EXPECT_EQ(m_player->CalcVoiceVolume(*v), sound::WaveStream::MAX_VOLUME);
}

TEST_F(MidiPlayerTest, VoicesStepEveryHundredthOfASecond)
{
    m_player->DispatchEvent(Word(0x90, 60, 100));
    MidiVoice* v = m_player->GetNoteVoice(0, 60);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_stepLength, 0);
    vmk::Array<int32_t> block = Block(256);
    m_player->Fill(block, 0, 256);
    // Stepped at frame 0 and after 220 frames: 184 to go.
    EXPECT_EQ(v->m_stepLength, 184);
    EXPECT_EQ(v->m_vibratoCounter, 2);
    m_player->Skip(200);
    EXPECT_EQ(v->m_stepLength, 204);
    EXPECT_EQ(v->m_vibratoCounter, 3);
}

TEST_F(MidiPlayerTest, RetriggerRestartsTheSampleAndFadesTheOldStream)
{
    m_player->DispatchEvent(Word(0xB0, 81, 127));
    m_player->DispatchEvent(Word(0x90, 60, 100));
    MidiVoice* v = m_player->GetNoteVoice(0, 60);
    ASSERT_NE(v, nullptr);
    // f = 47453133 / 22050 = 2152 of the period's 2^20 a frame.
    const int32_t f = 47453133 / 22050;
    ASSERT_EQ(f, 2152);
    // One frame a fill: the restart comes in the frame where the frames left
    // until the phase reaches 2^20 fall to 1.
    std::vector<int32_t> expected;
    for (int32_t frame = 0, phase = 0; frame < 3000; ++frame) {
        if ((f + 0xFFFFF - phase) / f <= 1) {
            phase += f - 0x100000;
            expected.push_back(frame + 1);
        } else {
            phase += f;
        }
    }
    ASSERT_EQ(expected.front(), 488);
    std::vector<int32_t> restarts;
    for (int32_t frame = 0; frame < 3000; ++frame) {
        const vmk::shared_ptr<sound::WaveStream> before = v->m_stream;
        vmk::Array<int32_t> block = Block(1);
        m_player->Fill(block, 0, 1);
        if (v->m_stream != before) {
            restarts.push_back(frame + 1);
            // The old stream fades over min(2^18 / f, 220) = 121 frames in
            // the released mixer.
            EXPECT_EQ(before->GetRampFrames(), 121);
            EXPECT_TRUE(m_player->GetMixer().GetReleasedMixer().HasChildren());
        }
    }
    EXPECT_EQ(restarts, expected);
    // Released, the voice plays on untouched.
    m_player->DispatchEvent(Word(0x80, 60, 0));
    const vmk::shared_ptr<sound::WaveStream> stream = v->m_stream;
    m_player->Skip(2000);
    EXPECT_EQ(v->m_stream, stream);
}

// Two players of the same song: equal blocks, and skipping leaves the
// voices where filling does.
TEST_F(MidiPlayerTest, RendersRepeatAndSkippingKeepsTheVoicesInStep)
{
    testcontent::PatchSetDesc set;
    set.volumeLevels = {64, 40, 20};
    set.volumeSteps = {3, 10};
    set.releaseLevels = {30};
    set.releaseSteps = {2, 6};
    set.decayRate = 40;
    set.decaySpeed = 20;
    set.envelopeSpeed = 60;
    set.releaseSpeed = 10;
    set.vibratoRate = 30;
    set.vibratoDepth = 10;
    set.vibratoDelay = 5;
    const auto patch = UniformPatch(ConstantSample(90, 3000), false, set);
    const MidiSong song = SongOf({{On(0, 0, 60), Ctl(0, 1, 81, 127), On(10, 1, 64), On(7, 2, 67), Off(30, 0, 60),
                                   Ctl(0, 2, 65, 127), On(5, 2, 69), Off(20, 2, 67), Off(10, 2, 69),
                                   Ctl(0, 2, 65, 0), On(40, 0, 72), SongEvent::End(200)},
                                  {SongEvent::Channel(3, 0xE0, 0, 90), Ctl(20, 1, 10, 0), SongEvent::End(300)}});
    auto makePlayer = [&] {
        auto player = vmk::make_shared<MidiPlayer>();
        player->AddPatch(0, patch);
        ErrorInfo error;
        player->Play(song, false, error);
        return player;
    };
    auto a = makePlayer(), b = makePlayer(), c = makePlayer();
    for (int i = 0; i < 130; ++i) {
        vmk::Array<int32_t> blockA = Block(300), blockB = Block(300);
        a->Fill(blockA, 0, 300);
        b->Fill(blockB, 0, 300);
        ASSERT_TRUE(std::equal(blockA.begin(), blockA.end(), blockB.begin())) << i;
        c->Skip(300);
        ASSERT_EQ(VoiceCount(*a), VoiceCount(*c)) << i;
        for (MidiVoice *va = a->GetMixer().FirstVoice(), *vc = c->GetMixer().FirstVoice(); va != nullptr;
             va = a->GetMixer().NextVoice(*va), vc = c->GetMixer().NextVoice(*vc)) {
            SCOPED_TRACE(i);
            EXPECT_EQ(va->m_note, vc->m_note);
            EXPECT_EQ(va->m_envelopeClock, vc->m_envelopeClock);
            EXPECT_EQ(va->m_envelopePoint, vc->m_envelopePoint);
            EXPECT_EQ(va->m_releaseClock, vc->m_releaseClock);
            EXPECT_EQ(va->m_releasePoint, vc->m_releasePoint);
            EXPECT_EQ(va->m_decayClock, vc->m_decayClock);
            EXPECT_EQ(va->m_glideFactor, vc->m_glideFactor);
            EXPECT_EQ(va->m_stepLength, vc->m_stepLength);
            EXPECT_EQ(va->m_retriggerPhase, vc->m_retriggerPhase);
            EXPECT_EQ(va->m_stream->GetPosition(), vc->m_stream->GetPosition());
        }
    }
    EXPECT_FALSE(a->HasSong());
}

TEST_F(MidiPlayerTest, ClocksSaturateOnTheFastestNotes)
{
    testcontent::PatchSetDesc set;
    set.volumeLevels = {64, 64, 0};
    set.volumeSteps = {250, 250};
    set.envelopeSpeed = 255;
    set.decayRate = 255;
    set.decaySpeed = 255;
    m_player->AddPatch(0, UniformPatch(ConstantSample(50), true, set));
    m_player->DispatchEvent(Word(0x90, 127, 100));
    MidiVoice* v = m_player->GetNoteVoice(0, 127);
    ASSERT_NE(v, nullptr);
    EXPECT_GT(MidiPlayer::ClockIncrement(*v, 255), 600000000);
    for (int i = 0; i < 8; ++i) {
        m_player->Skip(220);
    }
    // The envelope reached its last point (level 0) and the voice faded,
    // instead of a wrapped clock starting it again.
    EXPECT_EQ(v->m_envelopeClock, INT32_MAX);
    EXPECT_EQ(v->m_decayClock, INT32_MAX);
    EXPECT_EQ(v->m_envelopePoint, 4);
    EXPECT_EQ(m_player->CalcVoiceVolume(*v), 0);
}

} // namespace
} // namespace zun::tidemark::midi2::test

namespace zun::tidemark::midi2::test {
namespace {

// The worker fills while the main thread plays, stops, changes the volume,
// queues programs and swaps the patches: the requests cross without races
// (run under tsan) and every song request ends in a known state.
TEST(MidiPlayerThreadTest, ControlsCrossToAFillingWorker)
{
    ResetSoundGlobals();
    auto player = vmk::make_shared<MidiPlayer>();
    const auto patch = UniformPatch(ConstantSample(70));
    player->AddPatch(0, patch);
    const MidiSong song = SongOf({{On(0, 0, 60), On(3, 1, 64), Off(3, 0, 60), Ctl(0, 1, 81, 127), SongEvent::End(5)}});
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    std::thread worker([&] {
        sound::g_idWorkerThread.store(std::this_thread::get_id());
        vmk::Array<int32_t> block = Block(256);
        while (!done.load()) {
            player->Fill(block, 0, 256);
            player->Skip(64);
            blocks.fetch_add(1);
        }
        sound::g_idWorkerThread.store(std::thread::id());
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 300 && std::chrono::steady_clock::now() < deadline; ++i) {
        ErrorInfo error;
        player->Play(song, (i & 1) != 0, error);
        ASSERT_FALSE(error.HasError());
        player->SetVolume(i & 255);
        player->SetChannelProgram(i & 15, i & 7);
        player->SetPaused(i % 7 == 0 ? 1 : 0);
        (void)player->IsPlaying();
        if (i % 5 == 0) {
            player->ClearPatches();
            player->AddPatch(0, patch);
        }
        if (i % 3 == 0) {
            player->Stop();
            EXPECT_FALSE(player->IsPlaying());
        }
        const int32_t seen = blocks.load();
        while (blocks.load() < seen + 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
    player->SetPaused(0);
    player->Stop();
    const int32_t seen = blocks.load();
    while (blocks.load() < seen + 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    done.store(true);
    worker.join();
    EXPECT_FALSE(player->HasSong());
    EXPECT_FALSE(player->IsPlaying());
}

} // namespace
} // namespace zun::tidemark::midi2::test

namespace zun::tidemark::midi2::test {
namespace {

// The PCM player's culling deactivates streams: a voice whose stream it left
// inactive advances without sound.
TEST(MidiPlayerCullingTest, AnInactiveVoiceStreamOnlyAdvances)
{
    ResetSoundGlobals();
    auto player = vmk::make_shared<MidiPlayer>();
    player->AddPatch(0, UniformPatch(ConstantSample(100, 5000), false));
    player->DispatchEvent(Word(0x90, 60, 100));
    player->DispatchEvent(Word(0x90, 62, 100));
    auto culled = player->FirstSubStream()->FirstSubStream();
    ASSERT_NE(culled, nullptr);
    culled->m_active = false;
    vmk::Array<int32_t> block = Block(300);
    player->Fill(block, 0, 300);
    MidiVoice* first = player->GetNoteVoice(0, 60);
    MidiVoice* second = player->GetNoteVoice(0, 62);
    ASSERT_EQ(first->m_stream, culled);
    EXPECT_EQ(first->m_stream->GetPosition(), 300 * 256);
    // Only the second voice sounds: the block equals its own render.
    auto alone = vmk::make_shared<MidiPlayer>();
    alone->AddPatch(0, UniformPatch(ConstantSample(100, 5000), false));
    alone->DispatchEvent(Word(0x90, 62, 100));
    vmk::Array<int32_t> expected = Block(300);
    alone->Fill(expected, 0, 300);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.begin()));
    EXPECT_NE(FirstSound(block), -1);
    EXPECT_NE(second, nullptr);
}

} // namespace
} // namespace zun::tidemark::midi2::test
