#pragma once
// The scene's distance fog, registered for FOG_DISTANCE. Besides switching
// the fog on for a program it answers whether a point lies beyond the fog
// distance, so that instances nearer than that can be drawn without fog.
// Drawing thread only.

#include "libs/graphics/kestrel7/effects/Effect.h"

namespace zun::graphics {

class FogDistanceEffect final : public Effect {
public:
    explicit FogDistanceEffect(float fogDistance = 0.0f) : m_fogDistance(fogDistance) {}

    void SetFogDistance(float fogDistance) { m_fogDistance = fogDistance; }
    float GetFogDistance() const { return m_fogDistance; }

    // Whether a point at this squared distance lies beyond the fog
    // distance (a point exactly at it does not).
    static bool IsBeyond(const FogDistanceEffect& effect, float squaredDistance)
    {
        return squaredDistance > effect.m_fogDistance * effect.m_fogDistance;
    }

    // The effect carries the distance only and sets nothing per draw.
    void Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program) override
    {
        (void)drawCallState;
        (void)renderContext;
        (void)program;
    }

private:
    float m_fogDistance;
};

} // namespace zun::graphics
