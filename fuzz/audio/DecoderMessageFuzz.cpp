// Decoder messages, whose fields come from the streams the workers decode:
// a message is read, and a decoded block is taken into a voice buffer the
// way a voice takes it, resampled to the mixer's rate, until it is used up.
// Every block a voice accepts must drain: a step that takes nothing from it
// and gives nothing would stall the voice for ever.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/DecoderMessage.h"
#include "libs/vmk/Assert.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::DecoderMessage message;
    if (zun::ReadDecoderMessage(pData, size, message) != zun::DecoderMessageStatus::DECODED_BLOCK) {
        return 0;
    }
    zun::AudioBuffer block(message.m_frames, message.m_channels, message.m_sampleRate, zun::AudioFormats::FLOAT_32);
    block.WriteInterleaved(pData, message.m_samplesOffset, size, message.m_frames, message.m_channels);
    block.CommitWrite(message.m_frames);

    zun::AudioBuffer voice(2048, 2, 22050, zun::AudioFormats::FLOAT_32);
    const float pan = size > 16 ? float(pData[16] % 9) / 4.0f - 1.0f : 0.0f;
    while (block.GetNumberSamplesCanBeRead(0) > 0) {
        int32_t consumed = 0;
        int32_t produced = 0;
        for (uint32_t c = 0; c < 2; ++c) {
            voice.MixFrom(block, block.HasChannel(c) ? c : 0, c, consumed, produced, false, 1.0f, pan);
        }
        ZUN_ASSERT(consumed > 0 || produced > 0);
        voice.CommitWrite(uint32_t(produced));
        block.Consume(uint32_t(consumed), false);
        voice.Consume(uint32_t(voice.GetNumberSamplesCanBeRead(0)), true);
    }
    return 0;
}
