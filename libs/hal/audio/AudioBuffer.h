#pragma once
// The sample container of the audio layer: voice buffers, decoded blocks,
// encoded packets, the master bus's mixing ring and the device output rings
// are all AudioBuffers.
//
// Every channel is a ring with a write offset, a read offset and counts of
// the bytes that can be written and read; a writer fills samples at the
// write offset and commits them, a reader takes them from the read offset
// and consumes them. Planar buffers keep one container per channel (two at
// most); interleaved ones keep one container of frames, whose counters count
// the bytes of one channel. All storage is allocated at construction: commit,
// consume, mixing and conversion work in place.
//
// The reading operations are virtual so that AudioBufferHandler can present
// another buffer's samples from a position of its own (a PCM voice's source).
// A buffer has no lock: those shared between threads sit under the audio
// layer's mutexes (AudioLocks.h).

#include "libs/hal/audio/AudioFormat.h"

#include <cstdint>

namespace zun {

class AudioBuffer {
public:
    static constexpr uint32_t MAX_PLANAR_CHANNELS = 2;

    // `maximumSamples` frames of `channels` channels, zero-filled, nothing
    // readable, everything writable. A planar buffer has at most two channels.
    AudioBuffer(uint32_t maximumSamples, uint32_t channels, uint32_t sampleRate, const AudioFormat& format);
    // A packet of `sizeBytes` compressed bytes, filled only by WriteBytes.
    AudioBuffer(uint32_t sizeBytes, const AudioFormat& format);
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Samples readable on the channel; 0 for a channel the buffer lacks.
    virtual int32_t GetNumberSamplesCanBeRead(uint32_t channel) const;
    virtual uint32_t GetNumberOfChannels() const { return m_NumberOfChannels; }
    virtual bool HasChannel(uint32_t channel) const { return channel < m_NumberOfChannels; }
    // The current rate, after SetPitch.
    virtual uint32_t GetSampleRate() const { return m_sampleRate; }
    // The sample `index` frames after the channel's read offset (wrapping);
    // normalised to -1..1 (integer formats) when asked. 0 for a missing
    // channel.
    virtual float GetSample(uint32_t channel, uint32_t index, bool normalise) const;
    // Pitch in 1/256 steps: 256 keeps the base rate, 512 doubles it; below
    // 1 counts as 1.
    virtual void SetPitch(int32_t pitch);
    // The channel's container as floats (container 0 when interleaved); null
    // when its size is not a whole number of floats or the channel is missing.
    virtual float* GetChannelData(uint32_t channel) const;
    // Planar: the read offset in samples; interleaved: in container samples
    // (frames x channels).
    virtual uint32_t GetReadOffsetSamples(uint32_t channel) const;
    virtual uint32_t GetMaximumSamples() const { return m_maximumSamples; }

    uint32_t GetWriteOffsetSamples(uint32_t channel) const;
    int32_t GetNumberBytesCanBeRead(uint32_t channel, uint32_t = 0) const;
    // Frames writable on the channel (0 for a byte buffer or a missing one).
    int32_t GetNumberSamplesCanBeWritten(uint32_t channel) const;
    // Bytes that WriteBytes has put into a byte buffer.
    uint32_t GetNumberBytesWritten() const;

    // Makes `samples` frames per channel readable; nothing for a byte buffer.
    // More than the buffer holds is fatal.
    void CommitWrite(uint32_t samples);
    // Releases `samples` frames per channel from the read side, zeroing them
    // first with `clear`. More than is readable is fatal.
    void Consume(uint32_t samples, bool clear);
    // Zeroes `count` container samples from `offset` of the channel's
    // container, continuing at its start past its end.
    void Silence(uint32_t offset, uint32_t count, uint32_t channel);
    // Read and write offsets 0, nothing readable, everything writable (a byte
    // buffer keeps its write side); the contents stay.
    void ResetOffsets();
    // ResetOffsets, and every container zeroed.
    void Reset();

    // Appends `size` bytes of `pSource + offset` to an encoded packet.
    void WriteBytes(const void* pSource, uint32_t offset, uint32_t size);
    // Fills a fresh planar float buffer from interleaved floats at
    // `pSource + sourceOffset` (bytes, any alignment); does not commit.
    void WriteInterleaved(const uint8_t* pSource, uint64_t sourceOffset, uint64_t sourceSize, uint32_t frames,
                          uint32_t channels);
    // Adds `value` to the sample `index` frames after the channel's write
    // offset; integer formats take it converted from -1..1 with `convert`.
    // Integer samples add byte by byte without carry: clear them first and
    // write each once.
    void AddSample(uint32_t channel, uint32_t index, bool convert, float value);

    // Adds one channel of `source`, from its read offset, into `channel` of
    // this buffer at its write offset: resampled linearly to this buffer's
    // rate, scaled by `gain` and panned with an equal-power law (pan -1 is
    // all channel 0, 0 is 0.7071 on each side, 1 all channel 1). Moves no
    // offset: the caller commits `produced` frames here and consumes
    // `consumed` frames of the source. A muted mix writes nothing but
    // reports the same counts. Both buffers hold 32-bit floats; source
    // indexes wrap at the source's end.
    void MixFrom(const AudioBuffer& source, uint32_t sourceChannel, uint32_t channel, int32_t& consumed,
                 int32_t& produced, bool muted, float gain, float pan);

    const AudioFormat* GetDataFormat() const { return m_DataFormat; }
    bool IsByteBuffer() const { return m_byteBuffer; }
    uint32_t GetDataLengthBytes() const { return m_DataLengthBytes; }
    uint32_t GetBaseSampleRate() const { return m_baseSampleRate; }
    // The channel's container as 16-bit values; null when its size is odd.
    int16_t* GetChannelData16(uint32_t channel) const;
    const uint8_t* GetBytes(uint32_t channel) const;

protected:
    // An empty buffer (no channels, no storage) for subclasses that read
    // another buffer.
    AudioBuffer();

private:
    struct DataContainer {
        uint8_t* m_pBytes = nullptr;
        uint32_t m_sizeBytes = 0;
        int32_t m_WriteOffsetBytes = 0;
        int32_t m_ReadOffsetBytes = 0;
        int32_t m_BytesCanBeWritten = 0;
        int32_t m_BytesCanBeRead = 0;
    };

    void Allocate(uint32_t containers, uint32_t sizeBytes);
    uint32_t GetContainerCount() const;
    // The container that holds the channel, or null without the channel.
    const DataContainer* FindContainer(uint32_t channel) const;
    DataContainer* FindContainer(uint32_t channel);
    // Element index in the container of the sample `frame` of the channel.
    uint32_t ElementIndex(uint32_t channel, uint32_t frame) const;

    const AudioFormat* m_DataFormat = &AudioFormats::NONE;
    DataContainer m_containers[MAX_PLANAR_CHANNELS];
    // One channel's length in bytes: maximum samples x sample size.
    uint32_t m_DataLengthBytes = 0;
    uint32_t m_NumberOfChannels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_baseSampleRate = 0;
    bool m_byteBuffer = false;
    uint32_t m_maximumSamples = 0;
};

} // namespace zun
