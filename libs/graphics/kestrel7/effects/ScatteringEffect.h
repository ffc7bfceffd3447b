#pragma once
// The effect of VOLUMETRIC_SCATTERING as drawables see it while they queue:
// three fades over the renderer's clock decide whether the volumetric light
// shafts show at all. Drawables that can skip the scattering and the sun's
// shadows ask IsInactive before they request those defines. The volumetric
// pass itself binds what it draws with, so a draw carrying the define has
// nothing to apply. Drawing thread only.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/graphics/kestrel7/effects/EffectDefines.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zun::graphics {

// A value moving linearly from its start to its end between two times of
// the renderer's clock: the start value before the start time, the end
// value from the end time on.
struct ScatteringFade {
    uint64_t startTime = 0;
    float startValue = 0.0f;
    uint64_t endTime = 0;
    float endValue = 0.0f;

    float Evaluate(uint64_t time) const;
};

class ScatteringEffect final : public Effect {
public:
    static constexpr size_t NUM_FADES = 3;

    // Whether the scattering shows nothing at the effect's current time:
    // true when the scene lacks sunlight or its shadows, or the first fade is
    // 0; else false when the second fade is non-zero; else whether the third
    // fade is 0.
    static bool IsInactive(const ScatteringEffect& effect, const EffectDefines& sceneDefines);

    ScatteringFade& GetFade(size_t index) { return m_fades.at(index); }
    const ScatteringFade& GetFade(size_t index) const { return m_fades.at(index); }
    // The renderer's clock, at which the fades are read.
    uint64_t GetCurrentTime() const { return m_currentTime; }
    void SetCurrentTime(uint64_t time) { m_currentTime = time; }

    void Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program) override
    {
        (void)drawCallState;
        (void)renderContext;
        (void)program;
    }
    bool IsEnabled() const override { return true; }

private:
    std::array<ScatteringFade, NUM_FADES> m_fades{};
    uint64_t m_currentTime = 0;
};

} // namespace zun::graphics
