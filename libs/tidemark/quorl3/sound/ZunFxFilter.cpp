#include "libs/tidemark/quorl3/sound/ZunFxFilter.h"

#include "libs/tidemark/quorl3/sound/ZunFxEnvelope.h"
#include "libs/tidemark/quorl3/sound/ZunFxMath.h"

#include <cmath>

namespace zun::tidemark::sound {

bool ZunFxFilter::Decode(zun::CheckedPacket& packet, ZunFxEnvelope& envelope)
{
    const uint32_t counts = packet.GetUInt8();
    if (packet.HasFailed()) {
        return false;
    }
    if (counts == 0) {
        m_unityGain = {0, 0};
        return true;
    }
    m_pairs[0] = int32_t(counts >> 4);
    m_pairs[1] = int32_t(counts & 0xf);
    if (m_pairs[0] > MAX_PAIRS || m_pairs[1] > MAX_PAIRS) {
        // The coefficient arrays hold four pairs a direction.
        return false;
    }
    m_unityGain[0] = packet.GetUInt16();
    m_unityGain[1] = packet.GetUInt16();
    const uint32_t mask = packet.GetUInt8();
    for (int32_t dir = 0; dir < 2; ++dir) {
        for (int32_t k = 0; k < m_pairs[dir]; ++k) {
            m_frequency[dir][0][k] = packet.GetUInt16();
            m_magnitude[dir][0][k] = packet.GetUInt16();
        }
    }
    for (int32_t dir = 0; dir < 2; ++dir) {
        for (int32_t k = 0; k < m_pairs[dir]; ++k) {
            if ((mask & (1U << (dir * 4 + k))) != 0) {
                m_frequency[dir][1][k] = packet.GetUInt16();
                m_magnitude[dir][1][k] = packet.GetUInt16();
            } else {
                m_frequency[dir][1][k] = m_frequency[dir][0][k];
                m_magnitude[dir][1][k] = m_magnitude[dir][0][k];
            }
        }
    }
    if (packet.HasFailed()) {
        return false;
    }
    if (mask != 0 || m_unityGain[1] != m_unityGain[0]) {
        return envelope.DecodeSegments(packet);
    }
    return true;
}

int32_t ZunFxFilter::Compute(int32_t direction, float t, State& state) const
{
    if (direction == 0) {
        float g = std::fmaf(float(m_unityGain[1] - m_unityGain[0]), t, float(m_unityGain[0]));
        g = g * 0.000152587890625F;
        state.m_gain = float(std::exp2(double(g) * -3.321928094887362));
        state.m_fixedGain = fxmath::Trunc(double(state.m_gain * 65536.0F));
    }
    const int32_t pairs = m_pairs[direction];
    if (pairs == 0) {
        return 0;
    }
    auto& poly = state.m_coefficients[direction];
    for (int32_t k = 0; k < pairs; ++k) {
        const float m = std::fmaf(float(m_magnitude[direction][1][k] - m_magnitude[direction][0][k]), t,
                                  float(m_magnitude[direction][0][k]));
        const float amp = 1.0F - float(std::pow(10.0, double(m * -7.62939453125e-05F)));
        const float f = std::fmaf(float(m_frequency[direction][1][k] - m_frequency[direction][0][k]), t,
                                  float(m_frequency[direction][0][k]));
        const float w = float(std::exp2(double(f * 0.0001220703125F))) * 0.00931883230805397F;
        const float a = (amp * -2.0F) * std::cos(w);
        const float b = amp * amp;
        if (k == 0) {
            poly[0] = a;
            poly[1] = b;
            continue;
        }
        poly[2 * k + 1] = poly[2 * k - 1] * b;
        poly[2 * k] = std::fmaf(a, poly[2 * k - 1], poly[2 * k - 2] * b);
        for (int32_t j = 2 * k - 1; j >= 2; --j) {
            poly[j] = std::fmaf(poly[j - 2], b, poly[j - 1] * a) + poly[j];
        }
        poly[1] = std::fmaf(poly[0], a, b) + poly[1];
        poly[0] = poly[0] + a;
    }
    const int32_t count = 2 * pairs;
    if (direction == 0) {
        for (int32_t j = 0; j < count; ++j) {
            poly[j] *= state.m_gain;
        }
    }
    for (int32_t j = 0; j < count; ++j) {
        state.m_fixed[direction][j] = fxmath::Trunc(double(poly[j] * 65536.0F));
    }
    return count;
}

} // namespace zun::tidemark::sound
