#include "libs/graphics/kestrel7/effects/EffectManager.h"

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/vmk/Assert.h"

#include <cmath>

namespace zun::graphics {

namespace {

// 163 characters: a newline and three comment lines of 53.
constexpr const char EFFECT_DEFINES_BANNER[] =
    "\n"
    "/***************************************************/\n"
    "/***************** Effect Defines ******************/\n"
    "/***************************************************/\n";
// 54 characters: a newline, a comment line of 51 and two newlines.
constexpr const char EFFECT_DEFINES_CLOSE[] =
    "\n"
    "/*************************************************/\n"
    "\n";

static_assert(sizeof(EFFECT_DEFINES_BANNER) - 1 == 163);
static_assert(sizeof(EFFECT_DEFINES_CLOSE) - 1 == 54);

constexpr ShaderConstantName ALPHA_TEST_THRESHOLD("uAlphaTestThreshold");
constexpr ShaderConstantName DEBUG_INSTANCE_COLOUR("uDebugInstanceColour");

} // namespace

void EffectManager::RegisterEffect(EffectDefine define, Effect* pEffect, bool applyPerDraw)
{
    m_effects[static_cast<uint32_t>(define)] = pEffect;
    if (pEffect != nullptr && applyPerDraw) {
        m_effectMask.Set(define);
    } else {
        m_effectMask.Reset(define);
    }
}

vmk::string& EffectManager::WriteEffectDefines(const EffectDefines& defines, vmk::string& source)
{
    source += EFFECT_DEFINES_BANNER;
    for (uint32_t index = defines.FindFirst(); index < EffectDefines::COUNT; index = defines.FindNext(index)) {
        source += "#define ";
        source += EffectDefines::GetName(index);
        source += '\n';
    }
    source += EFFECT_DEFINES_CLOSE;
    return source;
}

void EffectManager::SetupShaderProgram(ShaderProgram& shaderProgram, const EffectDefines& defines) const
{
    ZUN_ASSERT(shaderProgram.IsReady());
    if (!RenderDevice::Instance().GetDeviceCaps().m_UniformBuffers) {
        return;
    }
    for (uint32_t index = defines.FindFirst(); index < EffectDefines::COUNT; index = defines.FindNext(index)) {
        if (Effect* pEffect = m_effects[index]) {
            pEffect->SetupShaderProgram(shaderProgram);
        }
    }
}

void EffectManager::ApplyEffects(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program,
                                 const EffectDefines& defines) const
{
    const EffectDefines active = defines & m_effectMask;
    for (uint32_t index = active.FindFirst(); index < EffectDefines::COUNT; index = active.FindNext(index)) {
        m_effects[index]->Apply(drawCallState, renderContext, program);
    }
}

float EffectManager::GetAlphaTestThresholdValue(int32_t threshold)
{
    return std::fma(static_cast<float>(threshold), 0.003921569f, 0.0019607844f);
}

void EffectManager::SetAlphaTestThreshold(ShaderProgram& program, int32_t threshold)
{
    ZUN_ASSERT(program.IsReady());
    program.SetFloat(ALPHA_TEST_THRESHOLD, GetAlphaTestThresholdValue(threshold));
}

void EffectManager::SetDebugInstanceColour(ShaderProgram& program, float r, float g, float b, float a)
{
    ZUN_ASSERT(program.IsReady());
    program.SetVector4Components(DEBUG_INSTANCE_COLOUR, r, g, b, a);
}

} // namespace zun::graphics
