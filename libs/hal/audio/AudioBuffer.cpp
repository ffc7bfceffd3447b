#include "libs/hal/audio/AudioBuffer.h"

#include "libs/hal/audio/AudioLog.h"
#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace zun {

namespace {

constexpr uint64_t STORAGE_ALIGNMENT = 16;
constexpr float PI_OVER_4 = 0.785398163397448309616f;

// Whole-number part of a float as an int, for the integer sample formats:
// saturated at the int range and 0 for NaN, where a plain conversion would
// be undefined.
int32_t TruncateToInt(float value)
{
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// One warning for the whole process: a zero rate comes from a broken source
// and would otherwise be reported on every mix.
std::atomic<bool> g_zeroRateWarned{false};

// Adds src[first..] x gain into dst[first..] over `count` samples, neither
// run wrapping.
inline void AddScaled(float* __restrict pDestination, const float* __restrict pSource, uint32_t count, float gain)
{
    for (uint32_t k = 0; k < count; ++k) {
        pDestination[k] += pSource[k] * gain;
    }
}

} // namespace

AudioBuffer::AudioBuffer() = default;

AudioBuffer::AudioBuffer(uint32_t maximumSamples, uint32_t channels, uint32_t sampleRate, const AudioFormat& format)
    : m_DataFormat(&format)
    , m_NumberOfChannels(channels)
    , m_sampleRate(sampleRate)
    , m_baseSampleRate(sampleRate)
    , m_maximumSamples(maximumSamples)
{
    ZUN_ASSERT(format.m_interleaved || channels <= MAX_PLANAR_CHANNELS);
    const uint64_t lengthBytes = uint64_t(maximumSamples) * uint64_t(format.m_SampleSizeInBytes);
    const uint64_t containerBytes = format.m_interleaved ? lengthBytes * channels : lengthBytes;
    // The counters are 32-bit ints.
    ZUN_ASSERT(containerBytes <= uint64_t(std::numeric_limits<int32_t>::max()));
    m_DataLengthBytes = static_cast<uint32_t>(lengthBytes);
    Allocate(GetContainerCount(), static_cast<uint32_t>(containerBytes));
    for (uint32_t i = 0; i < GetContainerCount(); ++i) {
        // A container's counters count bytes of one channel.
        m_containers[i].m_BytesCanBeWritten = static_cast<int32_t>(m_DataLengthBytes);
    }
}

AudioBuffer::AudioBuffer(uint32_t sizeBytes, const AudioFormat& format)
    : m_DataFormat(&format), m_DataLengthBytes(sizeBytes), m_NumberOfChannels(1), m_byteBuffer(true)
{
    ZUN_ASSERT(sizeBytes <= uint32_t(std::numeric_limits<int32_t>::max()));
    m_maximumSamples = format.m_SampleSizeInBytes > 0 ? sizeBytes / uint32_t(format.m_SampleSizeInBytes) : 0;
    Allocate(1, sizeBytes);
    m_containers[0].m_BytesCanBeWritten = static_cast<int32_t>(sizeBytes);
}

AudioBuffer::~AudioBuffer()
{
    for (DataContainer& container : m_containers) {
        HeapFreeAligned(container.m_pBytes);
    }
}

void AudioBuffer::Allocate(uint32_t containers, uint32_t sizeBytes)
{
    for (uint32_t i = 0; i < containers; ++i) {
        DataContainer& container = m_containers[i];
        container.m_sizeBytes = sizeBytes;
        if (sizeBytes > 0) {
            container.m_pBytes = static_cast<uint8_t*>(HeapAllocateAligned(sizeBytes, STORAGE_ALIGNMENT));
            memset(container.m_pBytes, 0, sizeBytes);
        }
    }
}

uint32_t AudioBuffer::GetContainerCount() const
{
    if (m_byteBuffer || m_DataFormat->m_interleaved) {
        return m_NumberOfChannels > 0 ? 1 : 0;
    }
    return std::min(m_NumberOfChannels, MAX_PLANAR_CHANNELS);
}

const AudioBuffer::DataContainer* AudioBuffer::FindContainer(uint32_t channel) const
{
    if (channel >= m_NumberOfChannels) {
        return nullptr;
    }
    return &m_containers[m_DataFormat->m_interleaved || m_byteBuffer ? 0 : channel];
}

AudioBuffer::DataContainer* AudioBuffer::FindContainer(uint32_t channel)
{
    return const_cast<DataContainer*>(static_cast<const AudioBuffer*>(this)->FindContainer(channel));
}

uint32_t AudioBuffer::ElementIndex(uint32_t channel, uint32_t frame) const
{
    return m_DataFormat->m_interleaved ? frame * m_NumberOfChannels + channel : frame;
}

int32_t AudioBuffer::GetNumberSamplesCanBeRead(uint32_t channel) const
{
    const DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || m_DataFormat->m_SampleSizeInBytes == 0) {
        return 0;
    }
    return pContainer->m_BytesCanBeRead >> m_DataFormat->m_sizeShift;
}

int32_t AudioBuffer::GetNumberBytesCanBeRead(uint32_t channel, uint32_t) const
{
    const DataContainer* pContainer = FindContainer(channel);
    return pContainer != nullptr ? pContainer->m_BytesCanBeRead : 0;
}

int32_t AudioBuffer::GetNumberSamplesCanBeWritten(uint32_t channel) const
{
    const DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || m_byteBuffer || m_DataFormat->m_SampleSizeInBytes == 0) {
        return 0;
    }
    return pContainer->m_BytesCanBeWritten >> m_DataFormat->m_sizeShift;
}

uint32_t AudioBuffer::GetNumberBytesWritten() const
{
    return m_byteBuffer ? uint32_t(m_containers[0].m_WriteOffsetBytes) : 0;
}

uint32_t AudioBuffer::GetReadOffsetSamples(uint32_t channel) const
{
    const DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || m_DataFormat->m_SampleSizeInBytes == 0) {
        return 0;
    }
    const uint32_t samples = uint32_t(pContainer->m_ReadOffsetBytes) >> m_DataFormat->m_sizeShift;
    return m_DataFormat->m_interleaved ? samples * m_NumberOfChannels : samples;
}

uint32_t AudioBuffer::GetWriteOffsetSamples(uint32_t channel) const
{
    const DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || m_DataFormat->m_SampleSizeInBytes == 0) {
        return 0;
    }
    const uint32_t samples = uint32_t(pContainer->m_WriteOffsetBytes) >> m_DataFormat->m_sizeShift;
    return m_DataFormat->m_interleaved ? samples * m_NumberOfChannels : samples;
}

float* AudioBuffer::GetChannelData(uint32_t channel) const
{
    const DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || pContainer->m_sizeBytes % sizeof(float) != 0) {
        return nullptr;
    }
    return reinterpret_cast<float*>(pContainer->m_pBytes);
}

int16_t* AudioBuffer::GetChannelData16(uint32_t channel) const
{
    const DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || pContainer->m_sizeBytes % sizeof(int16_t) != 0) {
        return nullptr;
    }
    return reinterpret_cast<int16_t*>(pContainer->m_pBytes);
}

const uint8_t* AudioBuffer::GetBytes(uint32_t channel) const
{
    const DataContainer* pContainer = FindContainer(channel);
    return pContainer != nullptr ? pContainer->m_pBytes : nullptr;
}

void AudioBuffer::SetPitch(int32_t pitch)
{
    // 64-bit: a high pitch times a high rate does not fit 32 bits.
    const uint64_t rate = uint64_t(m_baseSampleRate) * uint64_t(std::max(pitch, 1)) / 256u;
    m_sampleRate = static_cast<uint32_t>(std::min<uint64_t>(rate, uint64_t(std::numeric_limits<int32_t>::max())));
}

void AudioBuffer::CommitWrite(uint32_t samples)
{
    if (m_byteBuffer) {
        return;
    }
    const uint64_t bytes64 = uint64_t(samples) << m_DataFormat->m_sizeShift;
    ZUN_ASSERT_MSG(bytes64 <= m_DataLengthBytes, "Wrote too many bytes");
    const int32_t bytes = static_cast<int32_t>(bytes64);
    for (uint32_t i = 0; i < GetContainerCount(); ++i) {
        DataContainer& dataPoint = m_containers[i];
        dataPoint.m_WriteOffsetBytes =
            static_cast<int32_t>((uint64_t(dataPoint.m_WriteOffsetBytes) + uint64_t(bytes)) % m_DataLengthBytes);
        dataPoint.m_BytesCanBeWritten -= bytes;
        dataPoint.m_BytesCanBeRead += bytes;
        ZUN_ASSERT_MSG(dataPoint.m_BytesCanBeRead <= static_cast<int>(m_DataLengthBytes), "Wrote too many bytes");
        ZUN_ASSERT_MSG(dataPoint.m_BytesCanBeWritten >= 0, "Wrote too many bytes");
    }
}

void AudioBuffer::Consume(uint32_t samples, bool clear)
{
    if (samples == 0 || m_DataLengthBytes == 0) {
        return;
    }
    const uint64_t bytes64 = uint64_t(samples) << m_DataFormat->m_sizeShift;
    ZUN_ASSERT_MSG(bytes64 <= m_DataLengthBytes, "Read too many bytes");
    const int32_t bytes = static_cast<int32_t>(bytes64);
    for (uint32_t i = 0; i < GetContainerCount(); ++i) {
        DataContainer& dataPoint = m_containers[i];
        ZUN_ASSERT_MSG(dataPoint.m_BytesCanBeRead - bytes >= 0, "Read too many bytes");
        if (clear) {
            const uint32_t channels = m_DataFormat->m_interleaved ? m_NumberOfChannels : 1;
            Silence(GetReadOffsetSamples(i), samples * channels, i);
        }
        dataPoint.m_ReadOffsetBytes =
            static_cast<int32_t>((uint64_t(dataPoint.m_ReadOffsetBytes) + uint64_t(bytes)) % m_DataLengthBytes);
        dataPoint.m_BytesCanBeWritten += bytes;
        dataPoint.m_BytesCanBeRead -= bytes;
        ZUN_ASSERT_MSG(dataPoint.m_BytesCanBeRead >= 0, "Read too many bytes");
        ZUN_ASSERT_MSG(dataPoint.m_BytesCanBeWritten <= static_cast<int>(m_DataLengthBytes), "Read too many bytes");
    }
}

void AudioBuffer::Silence(uint32_t offset, uint32_t count, uint32_t channel)
{
    DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || pContainer->m_sizeBytes == 0 || m_DataFormat->m_SampleSizeInBytes == 0) {
        return;
    }
    const uint32_t size = uint32_t(m_DataFormat->m_SampleSizeInBytes);
    const uint32_t containerSamples = pContainer->m_sizeBytes / size;
    count = std::min(count, containerSamples);
    offset %= containerSamples;
    const uint32_t first = std::min(count, containerSamples - offset);
    memset(pContainer->m_pBytes + uint64_t(offset) * size, 0, uint64_t(first) * size);
    memset(pContainer->m_pBytes, 0, uint64_t(count - first) * size);
}

void AudioBuffer::ResetOffsets()
{
    for (uint32_t i = 0; i < GetContainerCount(); ++i) {
        DataContainer& container = m_containers[i];
        container.m_ReadOffsetBytes = 0;
        container.m_BytesCanBeRead = 0;
        if (!m_byteBuffer) {
            container.m_WriteOffsetBytes = 0;
            container.m_BytesCanBeWritten = static_cast<int32_t>(m_DataLengthBytes);
        }
    }
}

void AudioBuffer::Reset()
{
    ResetOffsets();
    for (uint32_t i = 0; i < GetContainerCount(); ++i) {
        if (m_containers[i].m_pBytes != nullptr) {
            memset(m_containers[i].m_pBytes, 0, m_containers[i].m_sizeBytes);
        }
    }
}

void AudioBuffer::WriteBytes(const void* pSource, uint32_t offset, uint32_t size)
{
    if (!m_DataFormat->m_encoded || size == 0) {
        return;
    }
    DataContainer& dataPoint = m_containers[0];
    const void* val = pSource;
    ZUN_ASSERT(val && static_cast<int>(size) <= dataPoint.m_BytesCanBeWritten);
    ZUN_ASSERT(uint64_t(dataPoint.m_WriteOffsetBytes) + size <= dataPoint.m_sizeBytes);
    memcpy(dataPoint.m_pBytes + dataPoint.m_WriteOffsetBytes, static_cast<const uint8_t*>(pSource) + offset, size);
    dataPoint.m_WriteOffsetBytes += static_cast<int32_t>(size);
    dataPoint.m_BytesCanBeWritten -= static_cast<int32_t>(size);
}

void AudioBuffer::WriteInterleaved(const uint8_t* pSource, uint64_t sourceOffset, uint64_t sourceSize,
                                   uint32_t frames, uint32_t channels)
{
    const uint64_t nsamples = frames;
    ZUN_ASSERT_MSG((GetWriteOffsetSamples(0) + nsamples) <= GetMaximumSamples(),
                   "Wrapping shouldn't be an issue here because this method is used for filling the AudioBuffer "
                   "for the first time, but it's showing signs of wrapping...");
    ZUN_ASSERT(m_NumberOfChannels == channels && !m_DataFormat->m_interleaved);
    ZUN_ASSERT(m_DataFormat->m_id == AudioFormat::FLOAT_32);
    ZUN_ASSERT(sourceOffset <= sourceSize &&
               m_NumberOfChannels * nsamples * sizeof(float) <= sourceSize - sourceOffset);
    const uint8_t* pFrames = pSource + sourceOffset;
    for (uint32_t c = 0; c < channels; ++c) {
        float* pChannel = GetChannelData(c) + GetWriteOffsetSamples(c);
        for (uint32_t k = 0; k < frames; ++k) {
            memcpy(&pChannel[k], pFrames + (uint64_t(k) * channels + c) * sizeof(float), sizeof(float));
        }
    }
}

float AudioBuffer::GetSample(uint32_t channel, uint32_t index, bool normalise) const
{
    const DataContainer* pContainer = FindContainer(channel);
    if (pContainer == nullptr || m_maximumSamples == 0) {
        return 0.0f;
    }
    const uint32_t readFrame = uint32_t(pContainer->m_ReadOffsetBytes) >> m_DataFormat->m_sizeShift;
    const uint32_t frame = uint32_t((uint64_t(readFrame) + index) % m_maximumSamples);
    const uint32_t element = ElementIndex(channel, frame);
    const uint8_t* pBytes = pContainer->m_pBytes;
    switch (m_DataFormat->m_id) {
    case AudioFormat::FLOAT_32: {
        float value;
        memcpy(&value, pBytes + uint64_t(element) * 4, 4);
        return value;
    }
    case AudioFormat::SIGNED_8: {
        const float value = static_cast<float>(static_cast<int8_t>(pBytes[element]));
        return normalise ? value / 127.0f : value;
    }
    case AudioFormat::UNSIGNED_8: {
        const float value = static_cast<float>(pBytes[element]);
        return normalise ? value / 255.0f : value;
    }
    case AudioFormat::SIGNED_16: {
        int16_t raw;
        memcpy(&raw, pBytes + uint64_t(element) * 2, 2);
        return normalise ? float(raw) / 32767.0f : float(raw);
    }
    case AudioFormat::UNSIGNED_16: {
        uint16_t raw;
        memcpy(&raw, pBytes + uint64_t(element) * 2, 2);
        return normalise ? float(raw) / 65535.0f : float(raw);
    }
    default:
        ZUN_FAIL("Can't read samples from this buffer format");
    }
}

void AudioBuffer::AddSample(uint32_t channel, uint32_t index, bool convert, float value)
{
    DataContainer* pContainer = FindContainer(channel);
    if (m_byteBuffer || pContainer == nullptr || m_maximumSamples == 0) {
        return;
    }
    ZUN_ASSERT_MSG(int64_t(index) < int64_t(pContainer->m_BytesCanBeWritten >> m_DataFormat->m_sizeShift),
                   "Audio buffer is over-running");
    const uint32_t writeFrame = uint32_t(pContainer->m_WriteOffsetBytes) >> m_DataFormat->m_sizeShift;
    const uint32_t frame = uint32_t((uint64_t(writeFrame) + index) % m_maximumSamples);
    const uint32_t element = ElementIndex(channel, frame);
    uint8_t* pBytes = pContainer->m_pBytes;
    switch (m_DataFormat->m_id) {
    case AudioFormat::FLOAT_32: {
        float sample;
        memcpy(&sample, pBytes + uint64_t(element) * 4, 4);
        sample += value;
        memcpy(pBytes + uint64_t(element) * 4, &sample, 4);
        return;
    }
    case AudioFormat::SIGNED_8:
    case AudioFormat::UNSIGNED_8: {
        float scaled = value;
        if (convert) {
            scaled = m_DataFormat->m_id == AudioFormat::SIGNED_8 ? value * 127.0f : value * 127.5f + 127.5f;
        }
        pBytes[element] = static_cast<uint8_t>(pBytes[element] + static_cast<uint8_t>(TruncateToInt(scaled)));
        return;
    }
    case AudioFormat::SIGNED_16:
    case AudioFormat::UNSIGNED_16: {
        float scaled = value;
        if (convert) {
            scaled = m_DataFormat->m_id == AudioFormat::SIGNED_16 ? value * 32767.0f : value * 32767.5f + 32767.5f;
        }
        const int32_t converted = TruncateToInt(scaled);
        // Byte by byte without carry between them, in memory order.
        uint8_t* pSample = pBytes + uint64_t(element) * 2;
        pSample[0] = static_cast<uint8_t>(pSample[0] + static_cast<uint8_t>(converted));
        pSample[1] = static_cast<uint8_t>(pSample[1] + static_cast<uint8_t>(converted >> 8));
        return;
    }
    default:
        ZUN_FAIL("Can't read samples from this buffer format: %s", "");
    }
}

void AudioBuffer::MixFrom(const AudioBuffer& source, uint32_t sourceChannel, uint32_t channel, int32_t& consumed,
                         int32_t& produced, bool muted, float gain, float pan)
{
    consumed = 0;
    produced = 0;
    if (m_byteBuffer || !source.HasChannel(sourceChannel) || !HasChannel(channel)) {
        return;
    }
    const int32_t space = GetNumberSamplesCanBeWritten(channel);
    const int32_t available = source.GetNumberSamplesCanBeRead(sourceChannel);
    if (space <= 0 || available <= 0) {
        return;
    }
    const uint32_t sourceRate = source.GetSampleRate();
    const uint32_t rate = m_sampleRate;
    if (sourceRate == 0 || rate == 0) {
        // No step can be computed: the source is let go rather than stuck.
        if (!g_zeroRateWarned.exchange(true, std::memory_order_relaxed)) {
            g_audioWarnings.Warn("mix with a sample rate of 0 (source %u Hz, target %u Hz) dropped", sourceRate,
                                 rate);
        }
        consumed = available;
        return;
    }

    const bool equalRates = sourceRate == rate;
    const double step = double(rate) / double(sourceRate);
    int32_t n;
    if (equalRates) {
        n = std::min(available, space);
    } else {
        n = static_cast<int32_t>(std::min<double>(double(space), std::trunc(step * double(available))));
    }
    if (!equalRates && n == 0) {
        // A source tail too short for one output frame.
        consumed = available;
        return;
    }

    if (!muted) {
        const float theta = pan * PI_OVER_4 + PI_OVER_4;
        const float channelGain = gain * ((channel & 1) == 0 ? std::cos(theta) : std::sin(theta));
        const float* pSource = source.GetChannelData(sourceChannel);
        float* pDestination = GetChannelData(channel);
        ZUN_ASSERT(pSource != nullptr && pDestination != nullptr);
        ZUN_ASSERT(m_DataFormat->m_id == AudioFormat::FLOAT_32 && !m_DataFormat->m_interleaved);
        const uint32_t sourceLength = source.GetMaximumSamples();
        const uint32_t s = source.GetReadOffsetSamples(sourceChannel) % sourceLength;
        const uint32_t d = GetWriteOffsetSamples(channel);
        const uint32_t destinationLength = m_maximumSamples;
        const uint32_t count = uint32_t(n);

        if (equalRates) {
            // Runs that wrap neither ring, one after another.
            uint32_t k = 0;
            uint32_t si = s;
            uint32_t di = d;
            while (k < count) {
                const uint32_t run = std::min({count - k, sourceLength - si, destinationLength - di});
                AddScaled(pDestination + di, pSource + si, run, channelGain);
                k += run;
                si += run;
                di += run;
                if (si == sourceLength) {
                    si = 0;
                }
                if (di == destinationLength) {
                    di = 0;
                }
            }
        } else if (step == 2.0) {
            // Each source sample twice.
            const bool noWrap = s + (count + 1) / 2 <= sourceLength && d + count <= destinationLength;
            if (noWrap) {
                // In pairs of output frames, which the compiler turns into
                // vector stores (twice the speed of a frame at a time).
                float* __restrict pOut = pDestination + d;
                const float* __restrict pIn = pSource + s;
                const uint32_t pairs = count / 2;
                for (uint32_t j = 0; j < pairs; ++j) {
                    const float value = pIn[j] * channelGain;
                    pOut[2 * j] += value;
                    pOut[2 * j + 1] += value;
                }
                if ((count & 1) != 0) {
                    pOut[count - 1] += pIn[pairs] * channelGain;
                }
            } else {
                for (uint32_t k = 0; k < count; ++k) {
                    uint32_t si = s + (k >> 1);
                    si = si >= sourceLength ? si - sourceLength : si;
                    uint32_t di = d + k;
                    di = di >= destinationLength ? di - destinationLength : di;
                    pDestination[di] += pSource[si] * channelGain;
                }
            }
        } else {
            // The position runs in 32.32 fixed point: an integer add per
            // frame in place of a float multiply and a float-to-int
            // conversion (a quarter faster, measured by bench/audio), and
            // closer to the exact position than a float product.
            const auto step32 = uint64_t(std::llround(double(sourceRate) / double(rate) * 4294967296.0));
            constexpr float FRACTION_SCALE = 1.0f / 4294967296.0f;
            // The right neighbour never goes past the last readable sample;
            // where the position is whole the fraction is 0 and the right
            // neighbour does not count.
            const uint32_t last = uint32_t(available) - 1;
            const bool noWrap = s + uint32_t(available) <= sourceLength && d + count <= destinationLength;
            uint64_t position = 0;
            if (noWrap) {
                float* __restrict pOut = pDestination + d;
                const float* __restrict pIn = pSource + s;
                for (uint32_t k = 0; k < count; ++k) {
                    const auto below = uint32_t(position >> 32);
                    const uint32_t i0 = std::min(below, last);
                    const uint32_t i1 = std::min(below + 1, last);
                    const float frac = float(uint32_t(position)) * FRACTION_SCALE;
                    pOut[k] += (pIn[i0] + (pIn[i1] - pIn[i0]) * frac) * channelGain;
                    position += step32;
                }
            } else {
                for (uint32_t k = 0; k < count; ++k) {
                    const auto below = uint32_t(position >> 32);
                    uint32_t i0 = std::min(below, last) + s;
                    uint32_t i1 = std::min(below + 1, last) + s;
                    i0 = i0 >= sourceLength ? i0 - sourceLength : i0;
                    i1 = i1 >= sourceLength ? i1 - sourceLength : i1;
                    const float frac = float(uint32_t(position)) * FRACTION_SCALE;
                    uint32_t di = d + k;
                    di = di >= destinationLength ? di - destinationLength : di;
                    pDestination[di] += (pSource[i0] + (pSource[i1] - pSource[i0]) * frac) * channelGain;
                    position += step32;
                }
            }
        }
    }

    produced = n;
    if (equalRates) {
        consumed = n;
    } else {
        const long rounded = std::lround(double(n) * double(sourceRate) / double(rate));
        consumed = static_cast<int32_t>(std::min<long>(rounded, available));
    }
}

} // namespace zun
