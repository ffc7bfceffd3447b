#pragma once
// The pole/zero filter of a synthesised effect's tone: up to four
// feed-forward and four feedback second-order pairs whose frequency and
// magnitude move from their start to their end settings along the tone's
// filter envelope. Owned by its tone; Compute writes the synthesiser's
// shared coefficient state.

#include "libs/bytepacking/Packet.h"

#include <array>
#include <cstdint>

namespace zun::tidemark::sound {

class ZunFxEnvelope;

class ZunFxFilter {
public:
    static constexpr int32_t MAX_PAIRS = 4;
    static constexpr int32_t MAX_COEFFICIENTS = 2 * MAX_PAIRS;

    // The coefficients of the last Compute calls (one set per direction).
    struct State {
        std::array<std::array<float, MAX_COEFFICIENTS>, 2> m_coefficients{};
        std::array<std::array<int32_t, MAX_COEFFICIENTS>, 2> m_fixed{};
        float m_gain = 0.0F;
        int32_t m_fixedGain = 0;
    };

    // The filter record; reads the envelope's segments when its settings
    // move. False when the record is cut short or has more than four pairs
    // in a direction.
    bool Decode(zun::CheckedPacket& packet, ZunFxEnvelope& envelope);

    // Direction 0 feed-forward (also sets the gain), 1 feedback, at position
    // t (0..1). Returns the direction's coefficient count.
    int32_t Compute(int32_t direction, float t, State& state) const;

    // [direction]: 0 feed-forward, 1 feedback.
    std::array<int32_t, 2> m_pairs{};
    std::array<int32_t, 2> m_unityGain{}; // at start, at end
    // [direction][setting: 0 start, 1 end][pair]
    std::array<std::array<std::array<int32_t, MAX_PAIRS>, 2>, 2> m_frequency{};
    std::array<std::array<std::array<int32_t, MAX_PAIRS>, 2>, 2> m_magnitude{};
};

} // namespace zun::tidemark::sound
