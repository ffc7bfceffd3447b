#include "libs/game/kestrel5/scene/HighlightState.h"

#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/math/colour/ColourUtils.h"

#include <algorithm>
#include <cmath>

namespace zun::game {

namespace {

float Envelope(float phase)
{
    return phase >= 1.0f ? 2.0f - phase : std::max(phase, 0.0f);
}

float RawIntensity(const HighlightStyle& style, const HighlightState& state, const HighlightSettings& settings,
                   float steadyFactor)
{
    if (style.m_mode == 1 && state.m_phase == HighlightState::STEADY) {
        return HighlightProximityCurve(settings, state.m_proximity);
    }
    return state.m_intensity * (state.m_phase == HighlightState::STEADY ? steadyFactor : 1.0f);
}

} // namespace

const HighlightStyle& GetHighlightStyle(uint32_t index)
{
    return MapScene::GetHighlightStyles()[index < MapScene::HIGHLIGHT_STYLES ? index : 0];
}

void HighlightState::Update(HighlightState& state, const HighlightSettings& settings, uint32_t cycle,
                            float deltaSeconds)
{
    const bool marked = cycle == state.m_cycle || cycle == state.m_cycle + 1;
    const float d = deltaSeconds;
    if (state.m_phase == STEADY) {
        state.m_intensity = std::clamp(state.m_intensity + d * (marked ? 20.0f : -8.0f), 0.0f, 1.0f);
        return;
    }
    if (state.m_phase < 0.0f) {
        state.m_phase = std::min(state.m_phase + 10.0f * d, 0.0f);
        state.m_intensity = state.m_phase + 1.0f;
        return;
    }
    if (state.m_phase < 1.0f) {
        state.m_phase = std::min(state.m_phase + 10.0f * d, 1.0f);
        return;
    }
    if (settings.m_holdFlash != 0) {
        return;
    }
    state.m_phase += 4.0f * d;
    if (state.m_phase > 2.0f) {
        state.m_phase = STEADY;
    }
    if (state.m_phase >= 1.0f) {
        state.m_intensity = marked ? std::min(state.m_intensity + 20.0f * d, 1.0f) : state.m_intensity - 8.0f * d;
    }
    state.m_intensity = std::max(state.m_intensity, Envelope(state.m_phase));
}

float HighlightState::StartFlash(HighlightState& state, uint32_t cycle)
{
    state.m_phase = state.m_intensity - 1.0f;
    state.m_cycle = cycle;
    return state.m_phase;
}

float HighlightState::GetIntensity(const HighlightStyle& style, const HighlightState& state,
                                   const HighlightSettings& settings, float steadyFactor)
{
    if (style.m_mode == 3) {
        return 0.0f;
    }
    return RawIntensity(style, state, settings, steadyFactor);
}

bool HighlightState::ComputeTint(const HighlightStyle& style, const HighlightState& state,
                                 const HighlightSettings& settings, HighlightTint& tint, float steadyFactor)
{
    if (style.m_mode == 3) {
        return false;
    }
    const float intensity = RawIntensity(style, state, settings, steadyFactor);
    if (intensity == 0.0f) {
        return false;
    }
    const float envelope = Envelope(state.m_phase == STEADY ? 0.0f : state.m_phase);
    tint.m_amount = style.m_amount + (style.m_amount != 0.0f ? settings.m_amountBias : 0.0f);
    const float base = style.m_amount == 0.0f ? 0.3f : 0.63f;
    tint.m_alpha = (base + 0.2f) * intensity;
    if (envelope == 0.0f) {
        tint.m_red = style.m_colour[0];
        tint.m_green = style.m_colour[1];
        tint.m_blue = style.m_colour[2];
        return true;
    }
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
    ColourUtils::RGBToHSLFloat(style.m_colour[0], style.m_colour[1], style.m_colour[2], hue, saturation, lightness);
    lightness += (0.85f - lightness) * envelope;
    ColourUtils::HSLToRGBFloat(hue, saturation, lightness, tint.m_red, tint.m_green, tint.m_blue);
    tint.m_amount *= 1.0f + 1.0f * envelope;
    return true;
}

void HighlightState::Mark(HighlightState& state, const HighlightSettings& settings, uint32_t cycle, bool force,
                          int32_t value, bool noHighlight)
{
    const HighlightStyle& style = GetHighlightStyle(LOCATION_STYLE);
    const bool active = style.m_mode == 2 || (style.m_mode == 1 && settings.m_proximitySwitch == 1);
    if (!active || noHighlight) {
        return;
    }
    if (force || cycle == state.m_cycle + 1) {
        state.m_cycle = cycle;
    }
    if (value >= 0) {
        state.m_proximity = float(value);
    }
}

float HighlightProximityCurve(const HighlightSettings& settings, float squaredDistance)
{
    const float x = squaredDistance;
    if (x == 0.0f || !(x < settings.m_outerLimit)) {
        return 0.0f;
    }
    const float r = std::sqrt(x);
    if (x <= settings.m_innerLimit) {
        // A radius of 0 would divide by zero: the inner area is then full.
        return settings.m_radius > 0.0f ? 0.4f * r / settings.m_radius + 0.6f : 1.0f;
    }
    return 1.0f - std::min((r - settings.m_radius) / 1000.0f, 1.0f);
}

} // namespace zun::game
