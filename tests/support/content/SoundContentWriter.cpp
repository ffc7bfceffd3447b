#include "tests/support/content/SoundContentWriter.h"

#include <algorithm>

namespace zun::testcontent {

void AppendFxSmart(Bytes& out, uint32_t value)
{
    if (value < 128) {
        out.push_back(uint8_t(value));
    } else {
        AppendBig16(out, value + 0x8000);
    }
}

void AppendFxSignedSmart(Bytes& out, int32_t value)
{
    if (value >= -64 && value < 64) {
        out.push_back(uint8_t(value + 64));
    } else {
        AppendBig16(out, uint32_t(value + 0xC000));
    }
}

namespace {

void AppendSegments(Bytes& out, const std::vector<std::pair<uint16_t, uint16_t>>& segments)
{
    out.push_back(uint8_t(segments.size()));
    for (const auto& [position, level] : segments) {
        AppendBig16(out, position);
        AppendBig16(out, level);
    }
}

void AppendEnvelopePair(Bytes& out, const std::optional<std::pair<FxEnvelopeDesc, FxEnvelopeDesc>>& pair)
{
    if (!pair) {
        out.push_back(0);
        return;
    }
    AppendBytes(out, WriteFxEnvelope(pair->first));
    AppendBytes(out, WriteFxEnvelope(pair->second));
}

} // namespace

Bytes WriteFxEnvelope(const FxEnvelopeDesc& envelope)
{
    Bytes out;
    out.push_back(envelope.form);
    AppendBig32(out, uint32_t(envelope.start));
    AppendBig32(out, uint32_t(envelope.end));
    AppendSegments(out, envelope.segments);
    return out;
}

Bytes WriteFxTone(const FxToneDesc& tone)
{
    Bytes out = WriteFxEnvelope(tone.pitch);
    AppendBytes(out, WriteFxEnvelope(tone.volume));
    AppendEnvelopePair(out, tone.pitchMod);
    AppendEnvelopePair(out, tone.volumeMod);
    AppendEnvelopePair(out, tone.gate);
    for (const FxOscillatorDesc& osc : tone.oscillators) {
        AppendFxSmart(out, osc.volume);
        AppendFxSignedSmart(out, osc.pitch);
        AppendFxSmart(out, osc.delay);
    }
    // The list ends with a 0 volume (also after a fifth oscillator).
    out.push_back(0);
    AppendFxSmart(out, tone.echoDelay);
    AppendFxSmart(out, tone.echoFeedback);
    AppendBig16(out, tone.duration);
    AppendBig16(out, tone.offset);

    const auto ff = uint8_t(tone.feedForward.size());
    const auto fb = uint8_t(tone.feedback.size());
    const uint8_t counts = tone.pairCountByte.value_or(uint8_t((ff << 4) | fb));
    out.push_back(counts);
    if (counts == 0) {
        return out;
    }
    AppendBig16(out, tone.unityGain[0]);
    AppendBig16(out, tone.unityGain[1]);
    uint8_t mask = 0;
    for (size_t k = 0; k < tone.feedForward.size(); ++k) {
        mask |= tone.feedForward[k].moves ? uint8_t(1U << k) : 0;
    }
    for (size_t k = 0; k < tone.feedback.size(); ++k) {
        mask |= tone.feedback[k].moves ? uint8_t(1U << (4 + k)) : 0;
    }
    out.push_back(mask);
    for (const auto* list : {&tone.feedForward, &tone.feedback}) {
        for (const FxFilterPairDesc& pair : *list) {
            AppendBig16(out, pair.frequency[0]);
            AppendBig16(out, pair.magnitude[0]);
        }
    }
    for (const auto* list : {&tone.feedForward, &tone.feedback}) {
        for (const FxFilterPairDesc& pair : *list) {
            if (pair.moves) {
                AppendBig16(out, pair.frequency[1]);
                AppendBig16(out, pair.magnitude[1]);
            }
        }
    }
    if (mask != 0 || tone.unityGain[0] != tone.unityGain[1]) {
        AppendSegments(out, tone.filterSegments);
    }
    return out;
}

Bytes WriteFx(const FxDesc& fx)
{
    Bytes out;
    for (const auto& tone : fx.tones) {
        if (tone) {
            AppendBytes(out, WriteFxTone(*tone));
        } else {
            out.push_back(0);
        }
    }
    AppendBig16(out, fx.loopStart);
    AppendBig16(out, fx.loopEnd);
    return out;
}

OggVorbisPackets ReadOggVorbisPackets(const Bytes& ogg)
{
    std::vector<Bytes> packets;
    Bytes current;
    size_t pos = 0;
    while (pos + 27 <= ogg.size() && ogg[pos] == 'O' && ogg[pos + 1] == 'g' && ogg[pos + 2] == 'g' &&
           ogg[pos + 3] == 'S') {
        const size_t segments = ogg[pos + 26];
        size_t data = pos + 27 + segments;
        for (size_t k = 0; k < segments && data <= ogg.size(); ++k) {
            const size_t lace = ogg[pos + 27 + k];
            const size_t take = std::min(lace, ogg.size() - data);
            current.insert(current.end(), ogg.begin() + std::ptrdiff_t(data), ogg.begin() + std::ptrdiff_t(data + take));
            data += lace;
            if (lace < 255) {
                packets.push_back(std::move(current));
                current.clear();
            }
        }
        pos = data;
    }
    OggVorbisPackets stream;
    if (packets.size() >= 3) {
        stream.identification = packets[0];
        stream.comment = packets[1];
        stream.setup = packets[2];
        stream.audio.assign(packets.begin() + 3, packets.end());
    }
    return stream;
}

Bytes EncodedSetupOf(const OggVorbisPackets& stream)
{
    // Identification: type, "vorbis", version (4), channels, rate (4),
    // three bitrates (12), then the block-size byte at 28.
    Bytes blob{stream.identification.at(28)};
    blob.insert(blob.end(), stream.setup.begin() + 7, stream.setup.end());
    return blob;
}

Bytes WriteEncodedSample(int32_t rate, int32_t sampleCount, int32_t loopStart, int32_t storedLoopEnd,
                         const std::vector<Bytes>& packets)
{
    Bytes out;
    AppendBig32(out, uint32_t(rate));
    AppendBig32(out, uint32_t(sampleCount));
    AppendBig32(out, uint32_t(loopStart));
    AppendBig32(out, uint32_t(storedLoopEnd));
    AppendBig32(out, uint32_t(packets.size()));
    for (const Bytes& packet : packets) {
        size_t length = packet.size();
        while (length >= 255) {
            out.push_back(255);
            length -= 255;
        }
        out.push_back(uint8_t(length));
        AppendBytes(out, packet);
    }
    return out;
}

Bytes WriteZunaFile(uint32_t sampleCount, uint32_t sampleRate, uint32_t channels,
                    const std::vector<int32_t>& chunkIds, const Bytes& data)
{
    Bytes out = {'Z', 'U', 'N', 'A'};
    const auto word = [&out](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(uint8_t(value >> shift));
        }
    };
    word(0x5A5A5A5A);
    word(sampleCount);
    word(sampleRate);
    word(channels);
    word(uint32_t(chunkIds.size()));
    for (int32_t id : chunkIds) {
        word(0xFFFFFFFF);
        word(uint32_t(id));
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace zun::testcontent
