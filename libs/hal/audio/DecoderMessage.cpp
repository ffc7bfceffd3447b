#include "libs/hal/audio/DecoderMessage.h"

#include "libs/hal/audio/workers/VorbisWorker.h"

namespace zun {

namespace {

uint32_t ReadBigEndian32(const uint8_t* pBytes)
{
    return uint32_t(pBytes[0]) << 24 | uint32_t(pBytes[1]) << 16 | uint32_t(pBytes[2]) << 8 | uint32_t(pBytes[3]);
}

} // namespace

DecoderMessageStatus ReadDecoderMessage(const uint8_t* pData, uint64_t size, DecoderMessage& message)
{
    message = DecoderMessage{};
    if (pData == nullptr || size < 1) {
        return DecoderMessageStatus::SHORT;
    }
    message.m_tag = pData[0];
    if (message.m_tag == VorbisWorker::MESSAGE_PROGRESS) {
        if (size < VorbisWorker::PROGRESS_BYTES) {
            return DecoderMessageStatus::SHORT;
        }
        message.m_consumed = ReadBigEndian32(pData + 1);
        return DecoderMessageStatus::PROGRESS;
    }
    if (message.m_tag == VorbisWorker::MESSAGE_STREAM_FAILED) {
        return DecoderMessageStatus::STREAM_FAILED;
    }
    if (message.m_tag != VorbisWorker::MESSAGE_DECODED_BLOCK) {
        return DecoderMessageStatus::UNKNOWN;
    }
    if (size < VorbisWorker::DECODED_BLOCK_HEADER_BYTES) {
        return DecoderMessageStatus::SHORT;
    }
    message.m_consumed = ReadBigEndian32(pData + 1);
    message.m_frames = ReadBigEndian32(pData + 5);
    message.m_channels = pData[9];
    message.m_sampleRate = ReadBigEndian32(pData + 10);
    message.m_samplesOffset = VorbisWorker::DECODED_BLOCK_HEADER_BYTES;
    if (message.m_channels == 0 || message.m_channels > MAX_DECODED_BLOCK_CHANNELS) {
        return DecoderMessageStatus::BAD_CHANNELS;
    }
    if (message.m_frames == 0) {
        return DecoderMessageStatus::NO_FRAMES;
    }
    if (message.m_frames > MAX_DECODED_BLOCK_FRAMES) {
        return DecoderMessageStatus::TOO_MANY_FRAMES;
    }
    if (message.m_sampleRate < MIN_DECODED_SAMPLE_RATE || message.m_sampleRate > MAX_DECODED_SAMPLE_RATE) {
        return DecoderMessageStatus::BAD_RATE;
    }
    const uint64_t sampleBytes = uint64_t(message.m_frames) * message.m_channels * sizeof(float);
    if (sampleBytes > size - message.m_samplesOffset) {
        return DecoderMessageStatus::SHORT;
    }
    return DecoderMessageStatus::DECODED_BLOCK;
}

const char* DecoderMessageStatusText(DecoderMessageStatus status)
{
    switch (status) {
    case DecoderMessageStatus::PROGRESS:
        return "progress";
    case DecoderMessageStatus::DECODED_BLOCK:
        return "decoded block";
    case DecoderMessageStatus::UNKNOWN:
        return "unknown tag";
    case DecoderMessageStatus::SHORT:
        return "message shorter than its fields";
    case DecoderMessageStatus::BAD_CHANNELS:
        return "channel count outside 1 to 2";
    case DecoderMessageStatus::NO_FRAMES:
        return "block without frames";
    case DecoderMessageStatus::TOO_MANY_FRAMES:
        return "block of too many frames";
    case DecoderMessageStatus::BAD_RATE:
        return "sample rate out of bounds";
    case DecoderMessageStatus::STREAM_FAILED:
        return "the stream could not be decoded";
    }
    return "";
}

} // namespace zun
