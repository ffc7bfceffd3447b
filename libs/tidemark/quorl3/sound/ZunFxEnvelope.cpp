#include "libs/tidemark/quorl3/sound/ZunFxEnvelope.h"

#include "libs/tidemark/quorl3/sound/ZunFxMath.h"

namespace zun::tidemark::sound {

ZunFxEnvelope::ZunFxEnvelope() : m_segmentDurations{0, 65535}, m_segmentLevels{0, 65535} {}

bool ZunFxEnvelope::Decode(zun::CheckedPacket& packet)
{
    m_form = packet.GetUInt8();
    m_start = packet.GetInt32();
    m_end = packet.GetInt32();
    return !packet.HasFailed() && DecodeSegments(packet);
}

bool ZunFxEnvelope::DecodeSegments(zun::CheckedPacket& packet)
{
    const uint32_t count = packet.GetUInt8();
    m_segmentDurations.assign(count, 0);
    m_segmentLevels.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        m_segmentDurations[i] = packet.GetUInt16();
        m_segmentLevels[i] = packet.GetUInt16();
    }
    // Step indexes the arrays with count - 1: an empty list cannot be stepped.
    return !packet.HasFailed() && count > 0;
}

void ZunFxEnvelope::Reset()
{
    m_stepLength = 0;
    m_segment = 0;
    m_delta = 0;
    m_level = 0;
    m_stepCounter = 0;
}

int32_t ZunFxEnvelope::Step(int32_t period)
{
    if (m_stepCounter >= m_stepLength) {
        const int32_t previous = m_segmentLevels[size_t(m_segment)];
        m_level = fxmath::Shl(previous, 15);
        ++m_segment;
        const auto count = int32_t(m_segmentLevels.size());
        if (m_segment >= count) {
            m_segment = count - 1;
        }
        m_stepLength = fxmath::Trunc(double(period) * (1.0 / 65536.0) * double(m_segmentDurations[size_t(m_segment)]));
        if (m_stepLength > m_stepCounter) {
            m_delta = fxmath::Shl(m_segmentLevels[size_t(m_segment)] - previous, 15) / (m_stepLength - m_stepCounter);
        }
    }
    const int32_t result = m_level >> 15;
    m_level = fxmath::Add(m_level, m_delta);
    ++m_stepCounter;
    return result;
}

} // namespace zun::tidemark::sound
