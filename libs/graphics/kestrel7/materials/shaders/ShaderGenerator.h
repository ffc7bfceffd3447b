#pragma once
// Writes the GLSL text of one stage of one shader type for a define set.
// One object per stage per type, owned by the generator registry.
//
// A generator reacts to two define sets: the defines every request for its
// type contains, and the optional ones. Only defines in their union are
// written into a stage's "Effect Defines" section, so a request's other
// bits never change the text. Generators hold no other state: the same
// defines on the same device give the same text, which the shader cache's
// source hash relies on.
//
// Every generated stage follows one order: the device's GLSL preamble, the
// effect defines, the mandatory fragments (BeginSource writes these three),
// then the declarations, the shared snippets and the body.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSourceStream.h"
#include "libs/hal/render/ShaderUtils.h"

#include <string>

namespace zun::graphics {

class EffectManager;

class ShaderGenerator {
public:
    // The precision levels (float, int, sampler2D, sampler2DShadow,
    // sampler3D; 0 lowp, 1 mediump, 2 highp) the generators ask for; the
    // preamble raises each to the device's floor for the stage.
    static constexpr ShaderPrecisions VERTEX_PRECISIONS{2, 2, 1, 1, 1};
    static constexpr ShaderPrecisions PIXEL_PRECISIONS{1, 1, 1, 1, 1};

    ShaderGenerator(const EffectDefines& requiredDefines, const EffectDefines& optionalDefines);
    virtual ~ShaderGenerator();
    ShaderGenerator(const ShaderGenerator&) = delete;
    ShaderGenerator& operator=(const ShaderGenerator&) = delete;

    // The complete text of the stage for `defines`.
    virtual std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const = 0;

    const EffectDefines& GetRequiredDefines() const { return m_requiredDefines; }
    const EffectDefines& GetOptionalDefines() const { return m_optionalDefines; }
    // The defines this generator writes when a request has them.
    EffectDefines GetWrittenDefines() const { return m_requiredDefines | m_optionalDefines; }

protected:
    // A stream for `stage` (SHADER_STAGE_VERTEX or SHADER_STAGE_PIXEL)
    // holding the preamble, the effect defines of `defines` masked by this
    // generator's sets, and the mandatory fragments.
    ShaderSourceStream BeginSource(uint32_t stage, const ShaderPrecisions& precisions,
                                   const EffectDefines& defines) const;
    // A stream holding the preamble alone (stages that write their own
    // sections, or none).
    static ShaderSourceStream BeginPreamble(uint32_t stage, const ShaderPrecisions& precisions);
    // The "Effect Defines" section of defines ∩ (required ∪ optional).
    void WriteEffectDefines(ShaderSourceStream& stream, const EffectDefines& defines) const;

    EffectDefines m_requiredDefines;
    EffectDefines m_optionalDefines;
};

} // namespace zun::graphics
