#pragma once
// Writers of sound content: synthesised effect records and "ZUNA" sound
// files, composed from the stored layouts field by field (independently of
// the client's readers).

#include "tests/support/content/ContentBytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zun::testcontent {

struct FxEnvelopeDesc {
    uint8_t form = 0;
    int32_t start = 0;
    int32_t end = 0;
    // (position 0..65535, level 0..65535)
    std::vector<std::pair<uint16_t, uint16_t>> segments{{0, 0}, {65535, 65535}};
};

struct FxOscillatorDesc {
    uint32_t volume = 0; // smart; 0 is not written (it ends the list)
    int32_t pitch = 0;   // signed smart
    uint32_t delay = 0;  // smart, ms
};

struct FxFilterPairDesc {
    uint16_t frequency[2] = {0, 0}; // start, end
    uint16_t magnitude[2] = {0, 0};
    bool moves = false; // writes the end values (mask bit)
};

struct FxToneDesc {
    FxEnvelopeDesc pitch;
    FxEnvelopeDesc volume;
    std::optional<std::pair<FxEnvelopeDesc, FxEnvelopeDesc>> pitchMod;  // rate, depth
    std::optional<std::pair<FxEnvelopeDesc, FxEnvelopeDesc>> volumeMod; // rate, depth
    std::optional<std::pair<FxEnvelopeDesc, FxEnvelopeDesc>> gate;      // mute, pass
    std::vector<FxOscillatorDesc> oscillators;
    uint32_t echoDelay = 0;
    uint32_t echoFeedback = 0;
    uint16_t duration = 500;
    uint16_t offset = 0;
    // Filter: no pairs writes the single 0 byte (unless forced by a pair-count byte).
    std::vector<FxFilterPairDesc> feedForward;
    std::vector<FxFilterPairDesc> feedback;
    uint16_t unityGain[2] = {0, 0};
    // Segments of the filter envelope, written when the filter moves.
    std::vector<std::pair<uint16_t, uint16_t>> filterSegments{{0, 0}, {65535, 65535}};
    // Writes this byte for the pair counts instead of the one the lists give.
    std::optional<uint8_t> pairCountByte;
};

struct FxDesc {
    std::array<std::optional<FxToneDesc>, 10> tones;
    uint16_t loopStart = 0;
    uint16_t loopEnd = 0;
};

void AppendFxSmart(Bytes& out, uint32_t value);
void AppendFxSignedSmart(Bytes& out, int32_t value);
Bytes WriteFxEnvelope(const FxEnvelopeDesc& envelope);
Bytes WriteFxTone(const FxToneDesc& tone);
Bytes WriteFx(const FxDesc& fx);

// The packets of an Ogg Vorbis stream (one logical stream), read from its
// pages: the three header packets, then the audio packets.
struct OggVorbisPackets {
    Bytes identification;
    Bytes comment;
    Bytes setup;
    std::vector<Bytes> audio;
};
OggVorbisPackets ReadOggVorbisPackets(const Bytes& ogg);

// The shared setup blob of encoded samples: the identification header's
// block-size byte, then the setup header after its type and name (its
// codebook count is byte-aligned).
Bytes EncodedSetupOf(const OggVorbisPackets& stream);

// An encoded sample file: rate, count, loop start, loop end as stored (a
// negative value is the complement of a back-and-forth loop's end), packet
// count, then each packet as 255-runs of its length and its bytes.
Bytes WriteEncodedSample(int32_t rate, int32_t sampleCount, int32_t loopStart, int32_t storedLoopEnd,
                         const std::vector<Bytes>& packets);

// A "ZUNA" sound file: the magic, an unread word, sample count, rate,
// channel count and chunk count (big-endian words), a chunk table of
// (unread word, chunk file id) pairs, then `data` (the stream's start).
Bytes WriteZunaFile(uint32_t sampleCount, uint32_t sampleRate, uint32_t channels,
                    const std::vector<int32_t>& chunkIds, const Bytes& data);

} // namespace zun::testcontent
