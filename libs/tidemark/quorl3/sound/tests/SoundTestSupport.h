#pragma once
// Shared pieces of the sound library's tests: samples made from byte
// vectors, repeatable noise, and streams that record how they are driven.

#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace zun::tidemark::sound::test {

// Repeatable signed 8-bit noise.
inline std::vector<int8_t> Noise(size_t count, uint32_t seed)
{
    std::vector<int8_t> samples(count);
    uint32_t x = seed * 2654435761u + 1;
    for (int8_t& sample : samples) {
        x = x * 1103515245u + 12345u;
        sample = int8_t(x >> 24);
    }
    return samples;
}

inline vmk::Array<int8_t> ToArray(const std::vector<int8_t>& samples)
{
    vmk::Array<int8_t> array(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        array[i] = samples[i];
    }
    return array;
}

inline vmk::shared_ptr<SoundSample> MakeSample(const std::vector<int8_t>& samples, int32_t loopStart = 0,
                                               int32_t loopEnd = 0, bool bidirectional = false,
                                               int32_t rate = 22050)
{
    return vmk::make_shared<SoundSample>(rate, ToArray(samples), loopStart, loopEnd, bidirectional);
}

// The library's process-wide state as a test wants it: the output format,
// the test's thread as the main sound thread, no worker step running.
inline void ResetSoundGlobals(int32_t rate, bool stereo)
{
    g_outputRate.store(rate);
    g_outputStereo.store(stereo);
    g_idMainThread.store(std::this_thread::get_id());
    g_idWorkerThread.store(std::thread::id());
}

// A leaf that records its calls and writes a fixed value into every frame
// it fills (both channels in stereo).
class RecordingStream : public SoundStream {
public:
    explicit RecordingStream(int32_t value = 0, int32_t cost = 1) : m_value(value), m_cost(cost) {}

    int32_t IsActive() override { return m_cost; }
    void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) override
    {
        ++m_fills;
        m_frames += count;
        const int32_t channels = IsOutputStereo() ? 2 : 1;
        for (int32_t i = offset * channels; i < (offset + count) * channels; ++i) {
            block[i] += m_value;
        }
        if (m_unlinkInFill) {
            Unlink();
        }
    }
    void Skip(int32_t count) override
    {
        ++m_skips;
        m_frames += count;
        if (m_unlinkInFill) {
            Unlink();
        }
    }

    int32_t m_value;
    int32_t m_cost;
    int32_t m_fills = 0;
    int32_t m_skips = 0;
    int64_t m_frames = 0;
    bool m_unlinkInFill = false;
};

} // namespace zun::tidemark::sound::test
