#pragma once
// One tone of a synthesised effect: up to five oscillators driven by pitch
// and volume envelopes, optional pitch and volume modulation, a gate, an
// echo and a pole/zero filter. Owned by its ZunFx.
//
// Synthesis uses process-wide tables (noise, sine) and one shared work
// buffer of ten seconds at 22050 Hz, so only one thread renders effects
// (the client's logic thread), one tone at a time.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/sound/ZunFxEnvelope.h"
#include "libs/tidemark/quorl3/sound/ZunFxFilter.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zun::tidemark::sound {

class ZunFxTone {
public:
    static constexpr int32_t OSCILLATORS = 5;
    static constexpr int32_t RATE = 22050;
    static constexpr int32_t WORK_SAMPLES = 220500;
    // The longest tone the work buffer holds.
    static constexpr int32_t MAX_DURATION_MS = 10000;

    ZunFxTone();

    // The tone record. False when it is cut short or outside what the
    // synthesiser holds (an envelope without segments, a sixth oscillator,
    // more than four filter pairs a direction, over 10000 ms).
    bool Decode(zun::CheckedPacket& packet);

    // Fills the shared work buffer's first n samples with a tone of
    // `duration` ms and returns it. n is at most WORK_SAMPLES.
    const int32_t* Synthesize(int32_t n, int32_t duration);

    static int32_t Evaluate(int32_t phase, int32_t amp, int32_t form);
    // Builds the shared tables (once; later calls do nothing).
    static void InitTables();
    static int32_t NoiseAt(int32_t index);
    static int32_t SineAt(int32_t index);

    std::unique_ptr<ZunFxEnvelope> m_pPitch;
    std::unique_ptr<ZunFxEnvelope> m_pVolume;
    std::unique_ptr<ZunFxEnvelope> m_pPitchModRate;
    std::unique_ptr<ZunFxEnvelope> m_pPitchModDepth;
    std::unique_ptr<ZunFxEnvelope> m_pVolumeModRate;
    std::unique_ptr<ZunFxEnvelope> m_pVolumeModDepth;
    std::unique_ptr<ZunFxEnvelope> m_pGateMute;
    std::unique_ptr<ZunFxEnvelope> m_pGatePass;
    std::array<int32_t, OSCILLATORS> m_oscVolume{};
    std::array<int32_t, OSCILLATORS> m_oscPitch{};
    std::array<int32_t, OSCILLATORS> m_oscDelay{};
    int32_t m_echoDelay = 0;
    int32_t m_echoFeedback = 100;
    int32_t m_duration = 500;
    int32_t m_offset = 0;
    std::unique_ptr<ZunFxFilter> m_pFilter;
    std::unique_ptr<ZunFxEnvelope> m_pFilterEnvelope;

private:
    void ApplyFilter(int32_t* work, int32_t n);
};

} // namespace zun::tidemark::sound
