#pragma once
// Reading the messages a decoder worker sends a voice (formats in
// workers/VorbisWorker.h). Their contents come from content (the stream the
// worker decoded), so every field is checked before a voice uses it: a
// decoded block must carry its samples in full, one or two channels, at
// least one frame and a rate within the bounds below (docs/audio.md).

#include <cstdint>

namespace zun {

struct DecoderMessage {
    uint8_t m_tag = 0;
    // Input bytes the decoder consumed since its previous message.
    uint32_t m_consumed = 0;
    // Decoded blocks only.
    uint32_t m_frames = 0;
    uint32_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    // Byte offset of the interleaved floats in the message.
    uint64_t m_samplesOffset = 0;
};

enum class DecoderMessageStatus : uint8_t {
    PROGRESS,
    DECODED_BLOCK,
    // A tag no voice acts on.
    UNKNOWN,
    SHORT,
    BAD_CHANNELS,
    NO_FRAMES,
    TOO_MANY_FRAMES,
    BAD_RATE,
    // The worker could not decode the stream.
    STREAM_FAILED,
};

inline constexpr uint32_t MIN_DECODED_SAMPLE_RATE = 4000;
inline constexpr uint32_t MAX_DECODED_SAMPLE_RATE = 192000;
inline constexpr uint32_t MAX_DECODED_BLOCK_FRAMES = 65536;
inline constexpr uint32_t MAX_DECODED_BLOCK_CHANNELS = 2;

// Reads the message in `pData[0..size)`. The statuses after UNKNOWN are
// faults of the message.
DecoderMessageStatus ReadDecoderMessage(const uint8_t* pData, uint64_t size, DecoderMessage& message);
const char* DecoderMessageStatusText(DecoderMessageStatus status);

} // namespace zun
