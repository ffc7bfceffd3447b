#pragma once
// Helpers shared by the audio tests: buffers with chosen contents and
// offsets, a warning collector, and the device conversion written out
// independently of the renderer's.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/AudioLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zun::audio_test {

// A float planar buffer of `frames` frames whose channel c holds
// `samples[c]` from its read offset `readOffset` on (wrapping), all of it
// readable.
inline vmk::shared_ptr<AudioBuffer> MakeFloatBuffer(uint32_t frames, uint32_t rate,
                                                    const std::vector<std::vector<float>>& samples,
                                                    uint32_t readOffset = 0)
{
    auto buffer = vmk::make_shared<AudioBuffer>(frames, uint32_t(samples.size()), rate, AudioFormats::FLOAT_32);
    if (readOffset > 0) {
        buffer->CommitWrite(readOffset);
        buffer->Consume(readOffset, false);
    }
    for (uint32_t c = 0; c < samples.size(); ++c) {
        float* pData = buffer->GetChannelData(c);
        for (uint32_t k = 0; k < samples[c].size(); ++k) {
            pData[(readOffset + k) % frames] = samples[c][k];
        }
    }
    buffer->CommitWrite(uint32_t(samples[0].size()));
    return buffer;
}

// The samples of channel c readable from the read offset.
inline std::vector<float> Readable(const AudioBuffer& buffer, uint32_t channel)
{
    std::vector<float> out;
    for (int32_t k = 0; k < buffer.GetNumberSamplesCanBeRead(channel); ++k) {
        out.push_back(buffer.GetSample(channel, uint32_t(k), true));
    }
    return out;
}

inline std::vector<float> Ramp(uint32_t count, float first, float step)
{
    std::vector<float> out(count);
    for (uint32_t k = 0; k < count; ++k) {
        out[k] = first + step * float(k);
    }
    return out;
}

// The device conversion: x x 32767 truncated, saturated at the 16-bit
// range, 0 for NaN.
inline int16_t ExpectedSigned16(float x)
{
    const double scaled = double(x) * 32767.0;
    if (std::isnan(scaled)) {
        return 0;
    }
    return int16_t(std::trunc(std::clamp(scaled, -32768.0, 32767.0)));
}

// Collects the audio layer's warnings while it lives.
class WarningCollector {
public:
    WarningCollector() { s_previous = g_audioWarnings.SetSink(&Collect); Messages().clear(); }
    ~WarningCollector() { g_audioWarnings.SetSink(s_previous); }
    static std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<std::string> out;
        out.swap(Messages());
        return out;
    }

private:
    static void Collect(const char* message)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Messages().push_back(message);
    }
    static std::mutex& Mutex()
    {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_messages;
        return s_messages;
    }
    static inline WarningChannel::Sink s_previous = nullptr;
};

} // namespace zun::audio_test
