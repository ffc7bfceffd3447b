#pragma once
// The highlight of a location or a location section: how strongly it shows
// (a steady glow that follows the scene's marks, or a flash that fades in,
// holds and fades out), the proximity curve, and the tint it gives against a
// highlight style. The scene's highlight settings come with its view. Main
// thread only.

#include <cstdint>

namespace zun::game {

struct HighlightStyle;

struct HighlightSettings {
    // All three must be set for any location highlight to show.
    uint8_t m_enabled[3] = {1, 1, 1};
    uint8_t m_holdFlash = 0;
    float m_amountBias = 0.0f;
    // Must be 1 for proximity highlights (style mode 1).
    int32_t m_proximitySwitch = 0;
    // Squared fine units.
    float m_outerLimit = 0.0f;
    // Fine units.
    float m_radius = 0.0f;
    // Squared fine units.
    float m_innerLimit = 0.0f;
};

struct HighlightTint {
    float m_amount = 0.0f;
    float m_red = 0.0f;
    float m_green = 0.0f;
    float m_blue = 0.0f;
    float m_alpha = 0.0f;
};

struct HighlightState {
    static constexpr float STEADY = -2.0f;
    // The style locations and sections use.
    static constexpr uint32_t LOCATION_STYLE = 5;

    // Squared distance of the last mark.
    float m_proximity = 0.0f;
    float m_intensity = 0.0f;
    // The last update cycle in which the entity was marked.
    uint32_t m_cycle = 0;
    // -2 steady; -1..0 fading in; 0..1 full; 1..2 fading out.
    float m_phase = STEADY;

    // One update of `deltaSeconds` in update cycle `cycle`.
    static void Update(HighlightState& state, const HighlightSettings& settings, uint32_t cycle, float deltaSeconds);
    // Starts a flash from the present intensity; returns the new phase.
    static float StartFlash(HighlightState& state, uint32_t cycle);
    static float GetIntensity(const HighlightStyle& style, const HighlightState& state,
                              const HighlightSettings& settings, float steadyFactor);
    // Whether a tint applies; fills `tint` when it does.
    static bool ComputeTint(const HighlightStyle& style, const HighlightState& state,
                            const HighlightSettings& settings, HighlightTint& tint, float steadyFactor);
    // The marking rule of SetHighlight: the cycle only moves on when renewed
    // on the next cycle (or forced); a value of 0 or more is the proximity.
    // `noHighlight` is the location type's flag.
    static void Mark(HighlightState& state, const HighlightSettings& settings, uint32_t cycle, bool force,
                     int32_t value, bool noHighlight);
};

float HighlightProximityCurve(const HighlightSettings& settings, float squaredDistance);

// The style table's entry, entry 0 past the end.
const HighlightStyle& GetHighlightStyle(uint32_t index);

} // namespace zun::game
