#pragma once
// The scene's render effects by effect define, and the per-draw uniform
// setters the batch renderers share.
//
// Shader generators write a program's defines through WriteEffectDefines;
// when the program is ready its effects prepare it (SetupShaderProgram), and
// every draw lets the effects of its program's defines set their uniforms
// and textures (ApplyEffects), always in ascending define order. Which
// effects exist is decided by the scene that owns the manager; it registers
// them before drawing and never while a frame is drawn. Everything runs on
// the drawing thread and nothing locks.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>

namespace zun {
class DrawCallState;
class RenderContext;
class ShaderProgram;
} // namespace zun

namespace zun::graphics {

class Effect;

class EffectManager {
public:
    EffectManager() = default;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Puts `pEffect` (owned by the caller, null: none) at the define's entry.
    // With `applyPerDraw` the effect also joins ApplyEffects. A define can
    // only be in the per-draw mask while it has an effect.
    void RegisterEffect(EffectDefine define, Effect* pEffect, bool applyPerDraw = true);
    void UnregisterEffect(EffectDefine define) { RegisterEffect(define, nullptr, false); }
    Effect* GetEffect(EffectDefine define) const { return m_effects[static_cast<uint32_t>(define)]; }

    // The effects switched on for the whole scene: new shaders are asked
    // with these defines, and renderers test single defines of it.
    void SetEnabledDefines(const EffectDefines& defines) { m_enabledDefines = defines; }
    const EffectDefines& GetEnabledDefines() const { return m_enabledDefines; }
    // The defines whose effect ApplyEffects calls.
    const EffectDefines& GetEffectMask() const { return m_effectMask; }

    // Appends the define block of a shader text: a banner, "#define NAME"
    // for each define in ascending order, and a closing rule. Returns
    // `source`.
    static vmk::string& WriteEffectDefines(const EffectDefines& defines, vmk::string& source);

    // A program has become ready for `defines`: on a device with uniform
    // buffers every registered effect of the defines prepares it, in
    // ascending order (the per-draw mask is not consulted). The program must
    // be ready.
    void SetupShaderProgram(ShaderProgram& program, const EffectDefines& defines) const;

    // Once per draw, after the draw state holds the program: the effects of
    // `defines` that are in the per-draw mask apply themselves, in
    // ascending order.
    void ApplyEffects(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program,
                      const EffectDefines& defines) const;

    // "uAlphaTestThreshold" = (threshold + 0.5) / 255 for a threshold from 0
    // to 255; -1 (alpha test off) gives a small negative value that every
    // fragment passes. The program must be ready.
    static void SetAlphaTestThreshold(ShaderProgram& program, int32_t threshold);
    // The value SetAlphaTestThreshold sets, in single precision as one fused
    // multiply-add.
    static float GetAlphaTestThresholdValue(int32_t threshold);
    // "uDebugInstanceColour". The program must be ready.
    static void SetDebugInstanceColour(ShaderProgram& program, float r, float g, float b, float a);

private:
    EffectDefines m_enabledDefines;
    EffectDefines m_effectMask;
    std::array<Effect*, EffectDefines::COUNT> m_effects{};
};

} // namespace zun::graphics
