#pragma once
// The start parameters of the audio renderer, copied by its Init. The
// defaults are those of a renderer that was never initialised; the render
// core starts it with 56, 22050, 4096 and 1024.

#include <cstdint>

namespace zun {

struct AudioRendererParameters {
    // Voices ranked at or past this number are muted.
    uint32_t m_audibleVoiceLimit = 56;
    // Mixer, busses, voice buffers and device output, in Hz.
    uint32_t m_sampleRate = 44100;
    // The master bus's mixing ring, in frames.
    uint32_t m_bussBufferFrames = 4096;
    // One device buffer and one output ring, in frames.
    uint32_t m_outputBlockFrames = 1024;
};

} // namespace zun
