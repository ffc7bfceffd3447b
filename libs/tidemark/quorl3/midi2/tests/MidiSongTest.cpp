#include "libs/tidemark/quorl3/midi2/MidiSong.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "tests/support/content/MidiSongWriter.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zun::tidemark::midi2 {
namespace {

using testcontent::Bytes;
using testcontent::SongEvent;
using testcontent::SongTrack;

Bytes MidiOf(const MidiSong& song)
{
    const auto& midi = song.GetMidiBytes();
    return Bytes(midi.begin(), midi.end());
}

std::atomic<int> g_songWarnings{0};

class MidiSongTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_songWarnings = 0;
        m_previous = sound::g_soundWarnings.SetSink([](const char*) { ++g_songWarnings; });
    }
    void TearDown() override { sound::g_soundWarnings.SetSink(m_previous); }

    static bool Decode(MidiSong& song, const Bytes& stored)
    {
        zun::CheckedPacket packet(stored.data(), stored.size());
        return song.Decode(packet);
    }

private:
    WarningChannel::Sink m_previous = nullptr;
};

SongEvent On(uint32_t delta, int ch, int note, int velocity)
{
    return SongEvent::Channel(delta, uint8_t(0x90 + ch), uint8_t(note), uint8_t(velocity));
}
SongEvent Off(uint32_t delta, int ch, int note, int velocity = 0)
{
    return SongEvent::Channel(delta, uint8_t(0x80 + ch), uint8_t(note), uint8_t(velocity));
}
SongEvent Ctl(uint32_t delta, int ch, int controller, int value)
{
    return SongEvent::Channel(delta, uint8_t(0xB0 + ch), uint8_t(controller), uint8_t(value));
}
SongEvent Program(uint32_t delta, int ch, int program)
{
    return SongEvent::Channel(delta, uint8_t(0xC0 + ch), uint8_t(program));
}
SongEvent Bend(uint32_t delta, int ch, int value)
{
    return SongEvent::Channel(delta, uint8_t(0xE0 + ch), uint8_t(value & 0x7F), uint8_t(value >> 7));
}

struct RoundTripCase {
    const char* name;
    uint16_t division;
    std::vector<SongTrack> tracks;
};

std::vector<RoundTripCase> RoundTripCases()
{
    std::vector<RoundTripCase> cases;
    cases.push_back({"one track, running status", 96,
                     {{On(0, 0, 60, 100), On(0, 0, 64, 90), On(48, 0, 67, 80), Off(48, 0, 60), On(0, 0, 72, 1),
                       Off(96, 0, 64, 64), SongEvent::End(10)}}});
    cases.push_back({"tracks carry running values; tempo then end", 480,
                     {{SongEvent::Tempo(0, 500000), SongEvent::Tempo(960, 250000), SongEvent::End(0)},
                      {Program(0, 3, 17), On(0, 3, 10, 127), Off(200, 3, 10), SongEvent::End(1)},
                      {On(5, 4, 120, 3), SongEvent::Channel(0, 0xA4, 120, 55), SongEvent::Channel(1, 0xD4, 77),
                       SongEvent::Channel(2, 0xD4, 12), Off(300000, 4, 120, 127), SongEvent::End(0)}}});
    // Every controller class, the same controller on two channels (one
    // accumulator), bank selects interleaved with programs in stream 18.
    SongTrack controllers;
    const int numbers[] = {0, 32, 1, 7, 10, 33, 39, 42, 98, 99, 100, 101, 64, 65, 120, 121, 123, 11, 5, 81, 127};
    int value = 5;
    for (int c : numbers) {
        controllers.push_back(Ctl(1, c % 16, c, value));
        controllers.push_back(Ctl(0, (c + 1) % 16, c, 127 - value));
        value = (value * 37 + 11) & 0x7F;
    }
    controllers.push_back(Program(0, 2, 0));
    controllers.push_back(Ctl(0, 2, 0, 1));
    controllers.push_back(Program(0, 2, 127));
    controllers.push_back(SongEvent::End(0));
    cases.push_back({"controllers of every class", 0x7FFF, {controllers}});
    // Bends that carry across the 7-bit halves, up and down.
    SongTrack bends;
    const int values[] = {8192, 8191, 0, 16383, 128, 127, 8192 + 129, 5000, 16256, 1};
    for (int i = 0; i < 10; ++i) {
        bends.push_back(Bend(uint32_t(i * 1000), i % 3, values[i]));
    }
    bends.push_back(SongEvent::End(0x0FFFFFFF));
    cases.push_back({"carrying bends", 1, {bends, {SongEvent::End(0)}}});
    return cases;
}

TEST_F(MidiSongTest, StoredSongsRebuildTheirStandardMidiFiles)
{
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        MidiSong song;
        ASSERT_TRUE(Decode(song, testcontent::WriteStoredSong(c.tracks, c.division)));
        const Bytes midi = MidiOf(song);
        // The bytes equal a file written from the standard layout with the
        // same running-status rule (which also pins the computed size)...
        EXPECT_EQ(midi, testcontent::WriteStandardMidiFile(c.tracks, c.division));
        // ...and a reader of the standard layout gets the events back.
        const auto read = testcontent::ReadStandardMidiFile(midi);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->format, c.tracks.size() > 1 ? 1 : 0);
        EXPECT_EQ(read->division, c.division);
        EXPECT_EQ(read->tracks, c.tracks);
    }
    EXPECT_EQ(g_songWarnings, 0);
}

TEST_F(MidiSongTest, ATempoBeforeTheEndOfATrackDropsTheEndsStatus)
{
    // Opcodes 23, 7; deltas 0, 0x60; the tempo's three bytes; one track,
    // division 96. Written by hand from the stored layout.
    const Bytes stored = {23, 7, 0x00, 0x60, 0x07, 0xA1, 0x20, 1, 0x00, 0x60};
    MidiSong song;
    ASSERT_TRUE(Decode(song, stored));
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 10,
                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0x2F, 0x00};
    EXPECT_EQ(MidiOf(song), expected);
}

TEST_F(MidiSongTest, AChannelChangeAlwaysWritesAStatus)
{
    // Note on channel 0, then opcode 0x10: note on, channel 0 ^ 1.
    const Bytes stored = {0x00, 0x10, 7, 0, 0, 0, /*notes*/ 60, 0, /*velocities*/ 100, 0, 1, 0, 96};
    MidiSong song;
    ASSERT_TRUE(Decode(song, stored));
    const Bytes midi = MidiOf(song);
    const Bytes body(midi.begin() + 22, midi.end());
    EXPECT_EQ(body, (Bytes{0, 0x90, 60, 100, 0, 0x91, 60, 100, 0, 0xFF, 0x2F, 0}));
}

TEST_F(MidiSongTest, NoTracksIsTheHeaderAlone)
{
    MidiSong song;
    ASSERT_TRUE(Decode(song, Bytes{0, 0x01, 0xE0}));
    EXPECT_EQ(MidiOf(song), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0x01, 0xE0}));
    ErrorInfo error;
    song.CollectUsedNotes(error);
    EXPECT_TRUE(error.HasError());
    EXPECT_NE(error.GetMessage().find("SetMidi, Unexpected data"), vmk::string::npos);
    EXPECT_TRUE(song.GetUsedNotes().empty());
}

TEST_F(MidiSongTest, LongSongsWrapTheirRunningSumsAndKeepTheirBytes)
{
    // 70000 bends each adding 255 + 255 x 128: the running sum passes 2^31.
    const int count = 70000;
    Bytes stored(count, 3);
    stored.push_back(7);
    stored.insert(stored.end(), count + 1, 0);   // deltas
    stored.insert(stored.end(), count, 255);     // stream 7, high parts
    stored.insert(stored.end(), count, 255);     // stream 19, low parts
    stored.insert(stored.end(), {1, 0, 96});
    MidiSong song;
    ASSERT_TRUE(Decode(song, stored));
    const auto read = testcontent::ReadStandardMidiFile(MidiOf(song));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->tracks[0].size(), size_t(count + 1));
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += 255 + 255 * 128;
        const SongEvent& e = read->tracks[0][i];
        ASSERT_EQ(e.data1 | (e.data2 << 7), int(sum & 0x3FFF)) << i;
    }
}

TEST_F(MidiSongTest, StoredSongsThatBreakTheFormatAreRefusedWithOneWarning)
{
    const Bytes valid = testcontent::WriteStoredSong({{On(0, 0, 60, 100), Off(10, 0, 60), SongEvent::End(0)}}, 96);
    const Bytes nonMinimal = {0x00, 0x01, 7, 0x80, 0x00, 0, 0, 60, 60, 0, 0, 1, 0, 96};
    Bytes cut = valid;
    cut.erase(cut.end() - 4);
    struct Case {
        const char* name;
        Bytes stored;
    } cases[] = {
        {"empty", {}},
        {"a short footer", {1, 0}},
        {"no end of track", {0x00, 0x00, 1, 0, 96}},
        {"opcode kind 8", {0x08, 7, 0, 0, 1, 0, 96}},
        {"opcode kind 7 with a channel change", {0x27, 7, 0, 0, 1, 0, 96}},
        {"opcode kind 15", {0x1F, 7, 0, 0, 1, 0, 96}},
        {"a value stream past the end", {0x00, 7, 0, 0, 60, 1, 0, 96}},
        {"delta times past the end", {0x00, 7, 0, 1, 0, 96}},
        {"a delta time in a longer form", nonMinimal},
        {"a tempo without its bytes", {23, 7, 0, 0, 0x07, 0xA1, 1, 0, 96}},
        {"a valid song less one value byte", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_songWarnings = 0;
        MidiSong song;
        EXPECT_FALSE(Decode(song, c.stored));
        EXPECT_TRUE(song.GetMidiBytes().empty());
        EXPECT_EQ(g_songWarnings, 1);
    }
    MidiSong song;
    EXPECT_TRUE(Decode(song, valid));
}

TEST_F(MidiSongTest, UsedNotesAreCollectedByProgramKeyInTimeOrder)
{
    // Track 0 changes channel 2's program at tick 10 and plays channel 9;
    // track 1 plays channel 2 before and after the change.
    const std::vector<SongTrack> tracks = {
        {On(0, 9, 36, 100), Program(10, 2, 5), Ctl(0, 3, 0, 1), Ctl(0, 3, 32, 1), Program(0, 3, 7),
         On(0, 3, 1, 1), Program(0, 9, 2), On(0, 9, 38, 100), SongEvent::End(0)},
        {On(5, 2, 60, 90), On(10, 2, 61, 90), On(0, 2, 62, 0), On(0, 4, 70, 1), SongEvent::End(0)},
    };
    MidiSong song;
    ASSERT_TRUE(Decode(song, testcontent::WriteStoredSong(tracks, 96)));
    ErrorInfo error;
    song.CollectUsedNotes(error);
    ASSERT_FALSE(error.HasError());
    auto notesOf = [&](int key) {
        std::vector<int> notes;
        const auto it = song.GetUsedNotes().find(key);
        if (it != song.GetUsedNotes().end()) {
            for (int n = 0; n < 128; ++n) {
                if (it->second[n]) {
                    notes.push_back(n);
                }
            }
        }
        return notes;
    };
    EXPECT_EQ(song.GetUsedNotes().size(), 5u);
    EXPECT_EQ(notesOf(128), std::vector<int>({36}));       // channel 9 before its program change
    EXPECT_EQ(notesOf(128 + 2), std::vector<int>({38}));   // bank 128 kept, program 2
    EXPECT_EQ(notesOf(0), std::vector<int>({60, 70}));     // before the change; channel 4
    EXPECT_EQ(notesOf(5), std::vector<int>({61}));         // velocity 0 is not a note
    EXPECT_EQ(notesOf((1 << 14) + (1 << 7) + 7), std::vector<int>({1}));
    // A second call keeps the table.
    song.GetUsedNotes().erase(0);
    song.CollectUsedNotes(error);
    EXPECT_EQ(song.GetUsedNotes().size(), 4u);
}

} // namespace
} // namespace zun::tidemark::midi2
