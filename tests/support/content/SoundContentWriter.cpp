#include "tests/support/content/SoundContentWriter.h"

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

void AppendEnvelopePair(Bytes& out, const std::optional<std::pair<FxEnvelopeSpec, FxEnvelopeSpec>>& pair)
{
    if (!pair) {
        out.push_back(0);
        return;
    }
    AppendBytes(out, WriteFxEnvelope(pair->first));
    AppendBytes(out, WriteFxEnvelope(pair->second));
}

} // namespace

Bytes WriteFxEnvelope(const FxEnvelopeSpec& envelope)
{
    Bytes out;
    out.push_back(envelope.form);
    AppendBig32(out, uint32_t(envelope.start));
    AppendBig32(out, uint32_t(envelope.end));
    AppendSegments(out, envelope.segments);
    return out;
}

Bytes WriteFxTone(const FxToneSpec& tone)
{
    Bytes out = WriteFxEnvelope(tone.pitch);
    AppendBytes(out, WriteFxEnvelope(tone.volume));
    AppendEnvelopePair(out, tone.pitchMod);
    AppendEnvelopePair(out, tone.volumeMod);
    AppendEnvelopePair(out, tone.gate);
    for (const FxOscillatorSpec& osc : tone.oscillators) {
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
        for (const FxFilterPairSpec& pair : *list) {
            AppendBig16(out, pair.frequency[0]);
            AppendBig16(out, pair.magnitude[0]);
        }
    }
    for (const auto* list : {&tone.feedForward, &tone.feedback}) {
        for (const FxFilterPairSpec& pair : *list) {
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

Bytes WriteFx(const FxSpec& fx)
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

} // namespace zun::testcontent
