#pragma once
// One envelope of a synthesised effect's tone: a waveform number, a start
// and end value and a list of (position, level) segments, stepped once per
// sample while the tone is synthesised. Owned by its tone.

#include "libs/bytepacking/Packet.h"

#include <cstdint>
#include <vector>

namespace zun::tidemark::sound {

class ZunFxEnvelope {
public:
    ZunFxEnvelope();

    // Waveform, start, end, then the segments. False when the record is cut
    // short or has no segments (stepping needs at least one).
    bool Decode(zun::CheckedPacket& packet);
    bool DecodeSegments(zun::CheckedPacket& packet);

    void Reset();
    // One call per sample of a tone of `period` samples; 0..65535.
    int32_t Step(int32_t period);

    int32_t m_form = 0;
    int32_t m_start = 0;
    int32_t m_end = 0;
    std::vector<int32_t> m_segmentDurations;
    std::vector<int32_t> m_segmentLevels;

private:
    int32_t m_stepLength = 0;
    int32_t m_segment = 0;
    int32_t m_delta = 0;
    int32_t m_level = 0;
    int32_t m_stepCounter = 0;
};

} // namespace zun::tidemark::sound
