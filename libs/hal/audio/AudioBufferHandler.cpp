#include "libs/hal/audio/AudioBufferHandler.h"

#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun {

AudioBufferHandler::AudioBufferHandler(vmk::shared_ptr<AudioBuffer> buffer) : m_buffer(std::move(buffer))
{
    ZUN_ASSERT(m_buffer != nullptr);
}

int32_t AudioBufferHandler::GetNumberSamplesCanBeRead(uint32_t channel) const
{
    return std::max(m_buffer->GetNumberSamplesCanBeRead(channel) - std::max(m_position, 0), 0);
}

uint32_t AudioBufferHandler::GetNumberOfChannels() const
{
    return m_buffer->GetNumberOfChannels();
}

bool AudioBufferHandler::HasChannel(uint32_t channel) const
{
    return m_buffer->HasChannel(channel);
}

uint32_t AudioBufferHandler::GetSampleRate() const
{
    return m_buffer->GetSampleRate();
}

float AudioBufferHandler::GetSample(uint32_t channel, uint32_t index, bool normalise) const
{
    return m_buffer->GetSample(channel, index + uint32_t(std::max(m_position, 0)), normalise);
}

float* AudioBufferHandler::GetChannelData(uint32_t channel) const
{
    return m_buffer->GetChannelData(channel);
}

uint32_t AudioBufferHandler::GetReadOffsetSamples(uint32_t channel) const
{
    const uint32_t maximum = m_buffer->GetMaximumSamples();
    if (maximum == 0) {
        return 0;
    }
    const uint64_t offset = uint64_t(m_buffer->GetReadOffsetSamples(channel)) + uint64_t(std::max(m_position, 0));
    return uint32_t(offset % maximum);
}

uint32_t AudioBufferHandler::GetMaximumSamples() const
{
    return m_buffer->GetMaximumSamples();
}

} // namespace zun
