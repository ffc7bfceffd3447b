#include "libs/tidemark/quorl3/midi2/MidiParser.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "tests/support/content/ContentBytes.h"

#include <gtest/gtest.h>

namespace zun::tidemark::midi2 {
namespace {

using testcontent::Bytes;

// A file from its header fields and chunk bodies, composed by hand.
Bytes File(uint32_t format, uint32_t count, uint32_t division, const std::vector<Bytes>& tracks,
           const char* firstChunk = "MTrk")
{
    Bytes out = testcontent::BytesOf("MThd");
    testcontent::AppendBig32(out, 6);
    testcontent::AppendBig16(out, format);
    testcontent::AppendBig16(out, count);
    testcontent::AppendBig16(out, division);
    bool first = true;
    for (const Bytes& body : tracks) {
        testcontent::AppendBytes(out, testcontent::BytesOf(first ? firstChunk : "MTrk"));
        first = false;
        testcontent::AppendBig32(out, static_cast<uint32_t>(body.size()));
        testcontent::AppendBytes(out, body);
    }
    return out;
}

vmk::Array<uint8_t> ArrayOf(const Bytes& bytes)
{
    vmk::Array<uint8_t> a(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        a[i] = bytes[i];
    }
    return a;
}

// Walks the song as the player does and gives every word with its tick.
std::vector<std::pair<int64_t, uint32_t>> Walk(MidiParser& parser)
{
    std::vector<std::pair<int64_t, uint32_t>> events;
    parser.Reset(0);
    for (int32_t t = parser.NextTrack(); t >= 0; t = parser.NextTrack()) {
        parser.SelectTrack(t);
        const int64_t tick = parser.GetTick(t);
        const uint32_t word = parser.ReadTrackMessage(t);
        events.emplace_back(tick, word);
        if (word == MidiParser::END_OF_TRACK) {
            parser.EndTrack(t);
            continue;
        }
        int64_t delta;
        parser.ReadTrackDelta(t, delta);
    }
    return events;
}

TEST(MidiParserTest, HeadersAndChunkListsThatCannotBeReadAreReported)
{
    const Bytes track = {0x00, 0xFF, 0x2F, 0x00};
    Bytes wrongLength = File(0, 1, 96, {track});
    wrongLength[7] = 7;
    Bytes bodyPastEnd = File(0, 1, 96, {track});
    bodyPastEnd.pop_back();
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty", {}, "SetMidi, Unexpected data"},
        {"not a header", testcontent::BytesOf("MTrkMTrkMTrkMTrk"), "SetMidi, Unexpected data"},
        {"header length 7", wrongLength, "SetMidi, Unexpected data"},
        {"format 2", File(2, 1, 96, {track}), "SetMidi, Unexpected data"},
        {"format 0 with two tracks", File(0, 2, 96, {track, track}), "SetMidi, Unexpected data"},
        {"no tracks", File(1, 0, 96, {}), "SetMidi, Unexpected data"},
        {"time-code division", File(0, 1, 0xE728, {track}), "SetMidi, Invalid division: 59176"},
        {"division 0", File(0, 1, 0, {track}), "SetMidi, Invalid division: 0"},
        {"three declared, two held", File(1, 3, 96, {track, track}), "SetMidi, Midi pos is out of range: 38"},
        {"a body past the end", bodyPastEnd, "SetMidi, Midi pos is out of range: 22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorInfo error;
        MidiParser parser(ArrayOf(c.file), error);
        ASSERT_TRUE(error.HasError());
        EXPECT_NE(error.GetMessage().find(c.message), vmk::string::npos) << error.GetMessage();
        EXPECT_FALSE(parser.IsLoaded());
    }
}

TEST(MidiParserTest, ReadsEventsInTimeOrderWithRunningStatus)
{
    // Track 0: a chunk of another id comes first and is skipped.
    const Bytes other = {1, 2, 3};
    Bytes file = File(1, 2, 96, {other}, "XYZW");
    const Bytes t0 = {0x00, 0x90, 60, 100, 0x10, 62, 0, 0x10, 0xC3, 5, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes t1 = {0x10, 0xB1, 7, 99, 0x00, 0xFF, 0x2F, 0x00};
    for (const Bytes& t : {t0, t1}) {
        testcontent::AppendBytes(file, testcontent::BytesOf("MTrk"));
        testcontent::AppendBig32(file, static_cast<uint32_t>(t.size()));
        testcontent::AppendBytes(file, t);
    }
    ErrorInfo error;
    MidiParser parser(ArrayOf(file), error);
    ASSERT_FALSE(error.HasError()) << error.GetMessage();
    EXPECT_EQ(parser.GetDivision(), 96);
    const std::vector<std::pair<int64_t, uint32_t>> expected = {
        {0, 0x643C90},
        {16, 0x003E90}, // running status; tie with track 1: track 0 first
        {16, 0x6307B1},
        {16, 1},
        {32, 0x05C3},
        {32, 1},
    };
    EXPECT_EQ(Walk(parser), expected);
}

TEST(MidiParserTest, TempoChangesKeepTheTimeContinuous)
{
    // A tempo at tick 96 from 500000 to 250000, stored with length 4.
    const Bytes track = {0x60, 0xFF, 0x51, 0x04, 0x03, 0xD0, 0x90, 0xEE, 0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00};
    ErrorInfo error;
    MidiParser parser(ArrayOf(File(0, 1, 96, {track})), error);
    ASSERT_FALSE(error.HasError());
    parser.Reset(0);
    parser.SelectTrack(0);
    const int64_t before = parser.TimeOf(96);
    EXPECT_EQ(parser.ReadTrackMessage(0), MidiParser::TEMPO);
    EXPECT_EQ(parser.GetTempo(), 250000);
    EXPECT_EQ(parser.GetTimeBase(), 96 * 250000);
    EXPECT_EQ(parser.TimeOf(96), before);
    int64_t delta;
    ASSERT_TRUE(parser.ReadTrackDelta(0, delta));
    // The extra tempo byte was skipped: the note on follows.
    EXPECT_EQ(parser.ReadTrackMessage(0), 0x013C90u);
}

TEST(MidiParserTest, SystemExclusiveEventsAndEscapedMessages)
{
    const Bytes track = {0x00, 0xF7, 0x01, 0xF8,       // escaped clock
                         0x00, 0xF7, 0x02, 0x01, 0x02, // skipped
                         0x00, 0xF0, 0x03, 1, 2, 0xF7, // skipped
                         0x00, 0xF7, 0x03, 0xF2, 0x10, 0x20,
                         0x00, 0xFF, 0x01, 0x02, 'h', 'i', // text
                         0x00, 0xFF, 0x2F, 0x00};
    ErrorInfo error;
    MidiParser parser(ArrayOf(File(0, 1, 96, {track})), error);
    ASSERT_FALSE(error.HasError());
    std::vector<uint32_t> words;
    for (const auto& e : Walk(parser)) {
        words.push_back(e.second);
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{0xF8, 0, 0, 0x2010F2, MidiParser::OTHER_META, 1}));
}

TEST(MidiParserTest, DamagedTracksEndInsteadOfStopping)
{
    struct Case {
        const char* name;
        Bytes track;
        std::vector<uint32_t> words; // then the track has ended
    } cases[] = {
        {"no running status", {0x00, 0x40, 0x00}, {1}},
        {"an event cut by the chunk's end", {0x00, 0x90, 60}, {1}},
        {"no end-of-track event", {0x00, 0x90, 60, 1, 0x00}, {0x013C90, 1}},
        {"a delta beyond 28 bits", {0x00, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}, {0x013C90}},
        {"a delta past the chunk", {0x00, 0x90, 60, 1, 0x81}, {0x013C90}},
        {"a meta length past the chunk", {0x00, 0xFF, 0x01, 0x7F, 0x00}, {1}},
        {"a tempo of two bytes", {0x00, 0xFF, 0x51, 0x02, 0x01, 0x02, 0x00, 0xFF, 0x2F, 0x00}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The track is followed by another chunk, so reads past it would
        // find bytes.
        ErrorInfo error;
        Bytes file = File(1, 1, 96, {c.track, {0x00, 0x90, 1, 1, 0x00, 0xFF, 0x2F, 0x00}});
        MidiParser parser(ArrayOf(file), error);
        ASSERT_FALSE(error.HasError());
        std::vector<uint32_t> words;
        for (const auto& e : Walk(parser)) {
            words.push_back(e.second);
        }
        EXPECT_EQ(words, c.words);
    }
}

TEST(MidiParserTest, ResetRestartsEveryTrackWithTheGivenTimeBase)
{
    const Bytes track = {0x05, 0x90, 60, 1, 0x07, 0xFF, 0x2F, 0x00};
    ErrorInfo error;
    MidiParser parser(ArrayOf(File(0, 1, 96, {track})), error);
    ASSERT_FALSE(error.HasError());
    EXPECT_EQ(Walk(parser).size(), 2u);
    EXPECT_EQ(parser.NextTrack(), -1);
    parser.Reset(1234);
    EXPECT_EQ(parser.NextTrack(), 0);
    EXPECT_EQ(parser.GetTick(0), 5);
    EXPECT_EQ(parser.TimeOf(5), 1234 + 5 * 500000);
}

} // namespace
} // namespace zun::tidemark::midi2
