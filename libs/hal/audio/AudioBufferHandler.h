#pragma once
// A PCM voice's source: another buffer's samples read from a position of
// the handler's own, so that several voices can play one decoded sound
// without moving its offsets. The readable samples are those of the
// underlying buffer past the position; the position reaching the
// underlying buffer's end means the sound has played through.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class AudioBufferHandler : public AudioBuffer {
public:
    explicit AudioBufferHandler(vmk::shared_ptr<AudioBuffer> buffer);

    int32_t GetNumberSamplesCanBeRead(uint32_t channel) const override;
    uint32_t GetNumberOfChannels() const override;
    bool HasChannel(uint32_t channel) const override;
    uint32_t GetSampleRate() const override;
    float GetSample(uint32_t channel, uint32_t index, bool normalise) const override;
    float* GetChannelData(uint32_t channel) const override;
    uint32_t GetReadOffsetSamples(uint32_t channel) const override;
    uint32_t GetMaximumSamples() const override;

    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t position) { m_position = position; }
    const vmk::shared_ptr<AudioBuffer>& GetBuffer() const { return m_buffer; }

private:
    vmk::shared_ptr<AudioBuffer> m_buffer;
    // Samples of the underlying buffer already played.
    int32_t m_position = 0;
};

} // namespace zun
