#include "libs/hal/audio/AudioBuss.h"

#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun {

constinit const char* const g_AudioBussNames[BUSS_KIND_COUNT] = {
    "MASTER",
    "SFX",
    "MUSIC",
    "MUSIC_LOGIN",
    "AMBIENT",
    "VOICEOVER",
    "SFX_SUB",
    "MUSIC_SUB",
    "DIALOG_SUB",
    "PLAYER_ANIMATION_SUB",
    "NPC_ANIMATION_SUB",
    "LOCATION_ANIMATION_SUB",
    "GENERAL_ANIMATION_SUB",
    "LOCATIONS_SUB",
    "LOCATION_RANDOM_SUB",
    "LOCATION_GENERIC_SUB",
};

namespace {

// x x 32767 clamped in float before the conversion, which is undefined for
// values outside the int range; NaN gives silence.
inline int16_t ToSigned16(float x)
{
    float value = x * 32767.0f;
    if (!(value == value)) {
        return 0;
    }
    value = std::min(std::max(value, -32768.0f), 32767.0f);
    return static_cast<int16_t>(value);
}

// Adds `count` samples of one ring into another, both wrapping, in runs
// that wrap neither.
void AddRing(float* __restrict pDestination, uint32_t destinationStart, uint32_t destinationLength,
             const float* __restrict pSource, uint32_t sourceStart, uint32_t sourceLength, uint32_t count, float gain)
{
    uint32_t di = destinationStart % destinationLength;
    uint32_t si = sourceStart % sourceLength;
    while (count > 0) {
        const uint32_t run = std::min({count, destinationLength - di, sourceLength - si});
        float* __restrict pOut = pDestination + di;
        const float* __restrict pIn = pSource + si;
        for (uint32_t k = 0; k < run; ++k) {
            pOut[k] += pIn[k] * gain;
        }
        count -= run;
        di += run;
        si += run;
        di = di == destinationLength ? 0 : di;
        si = si == sourceLength ? 0 : si;
    }
}

} // namespace

AudioBuss::AudioBuss(int32_t kind, uint32_t sampleRate, uint32_t channels, uint32_t bufferFrames, bool withBuffer,
                     float baseGain)
    : m_name(kind >= 0 && kind < BUSS_KIND_COUNT ? g_AudioBussNames[kind] : "")
    , m_sampleRate(sampleRate)
    , m_baseGain(baseGain)
    , m_kind(kind)
{
    if (withBuffer) {
        m_pBuffer = vmk::make_unique<AudioBuffer>(bufferFrames, channels, sampleRate, AudioFormats::FLOAT_32);
    }
}

AudioBuss::~AudioBuss() = default;

float AudioBuss::GetEffectiveGain() const
{
    float gain = GetVolume() * (m_parent ? m_parent->GetEffectiveGain() : 1.0f);
    // Written so that NaN fails the first test and ends at 0.
    gain = gain >= 0.0f ? gain : 0.0f;
    return gain <= 1.0f ? gain : 1.0f;
}

void AudioBuss::RefreshVolume()
{
    if (m_gainCallback) {
        SetVolume(m_gainCallback());
    }
}

int32_t AudioBuss::MixVoice(const AudioBuffer& voiceBuffer, bool muted, float gain)
{
    AudioBuffer* pBuffer = m_pBuffer.get();
    if (pBuffer == nullptr) {
        return 0;
    }
    const int32_t n = std::max(
        std::min(pBuffer->GetNumberSamplesCanBeWritten(0), voiceBuffer.GetNumberSamplesCanBeRead(0)), 0);
    if (!muted && n > 0) {
        for (uint32_t c = 0; c < pBuffer->GetNumberOfChannels(); ++c) {
            const float* pSource = voiceBuffer.GetChannelData(c);
            if (pSource == nullptr) {
                continue;
            }
            AddRing(pBuffer->GetChannelData(c), pBuffer->GetWriteOffsetSamples(c), pBuffer->GetMaximumSamples(),
                    pSource, voiceBuffer.GetReadOffsetSamples(c), voiceBuffer.GetMaximumSamples(), uint32_t(n), gain);
        }
    }
    m_writtenFrames = std::max(m_writtenFrames, n);
    return n;
}

int32_t AudioBuss::MixStream(const AudioBuffer& source, bool muted, float gain, float pan)
{
    AudioBuffer* pBuffer = m_pBuffer.get();
    if (pBuffer == nullptr) {
        return 0;
    }
    int32_t consumed = 0;
    int32_t produced = 0;
    for (uint32_t c = 0; c < pBuffer->GetNumberOfChannels(); ++c) {
        const uint32_t sourceChannel = source.HasChannel(c) ? c : 0;
        pBuffer->MixFrom(source, sourceChannel, c, consumed, produced, muted, gain, pan);
    }
    m_writtenFrames = std::max(m_writtenFrames, produced);
    return consumed;
}

void AudioBuss::Render(AudioBuffer* pAudioBuffer)
{
    if (pAudioBuffer == nullptr || m_pBuffer == nullptr) {
        return;
    }
    AudioBuffer& mix = *m_pBuffer;
    pAudioBuffer->ResetOffsets();
    const int32_t available = mix.GetNumberSamplesCanBeRead(0);
    const int32_t capacity = pAudioBuffer->GetNumberSamplesCanBeWritten(0);
    int32_t consumed = capacity;
    bool cleared = false;
    if (available < capacity) {
        pAudioBuffer->Reset();
        cleared = true;
        consumed = available;
    }

    if (available > 0 && consumed > 0) {
        const AudioFormat& format = *pAudioBuffer->GetDataFormat();
        const uint32_t targetChannels = pAudioBuffer->GetNumberOfChannels();
        const uint32_t mixLength = mix.GetMaximumSamples();
        for (uint32_t chn = 0; chn < mix.GetNumberOfChannels() && chn < targetChannels; ++chn) {
            ZUN_ASSERT_MSG(pAudioBuffer->GetWriteOffsetSamples(chn) + consumed <= pAudioBuffer->GetMaximumSamples(),
                           "pAudioBuffer is showing signs of wrapping, despite having been reset.");
            const float* pMix = mix.GetChannelData(chn);
            const uint32_t start = mix.GetReadOffsetSamples(chn);
            const uint32_t first = std::min(uint32_t(consumed), mixLength - start);
            if (format.m_id == AudioFormat::SIGNED_16 && format.m_interleaved) {
                int16_t* pOut = pAudioBuffer->GetChannelData16(chn);
                for (uint32_t k = 0; k < first; ++k) {
                    pOut[k * targetChannels + chn] = ToSigned16(pMix[start + k]);
                }
                for (uint32_t k = first; k < uint32_t(consumed); ++k) {
                    pOut[k * targetChannels + chn] = ToSigned16(pMix[k - first]);
                }
            } else if (format.m_id == AudioFormat::FLOAT_32) {
                float* pOut = pAudioBuffer->GetChannelData(chn);
                const uint32_t stride = format.m_interleaved ? targetChannels : 1;
                const uint32_t offset = format.m_interleaved ? chn : 0;
                for (uint32_t k = 0; k < uint32_t(consumed); ++k) {
                    const uint32_t index = k < first ? start + k : k - first;
                    pOut[k * stride + offset] = pMix[index];
                }
            } else {
                // Integer samples are added byte by byte: they must start
                // from zero.
                if (!cleared) {
                    pAudioBuffer->Reset();
                    cleared = true;
                }
                for (uint32_t k = 0; k < uint32_t(consumed); ++k) {
                    pAudioBuffer->AddSample(chn, k, true, mix.GetSample(chn, k, true));
                }
            }
        }
    }

    pAudioBuffer->CommitWrite(pAudioBuffer->GetMaximumSamples());
    if (consumed > 0) {
        mix.Consume(uint32_t(consumed), true);
    }
}

} // namespace zun
