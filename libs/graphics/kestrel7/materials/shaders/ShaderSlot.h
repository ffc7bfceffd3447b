#pragma once
// Where a drawable keeps, for one render pass, the effect defines it wants
// and the Shader it was given for them.
//
// The owner sets the requested defines once, and before each fetch the
// effective ones (the scene's enabled defines AND the requested ones, then
// its own bits). GetReadyShader goes back to the cache only when the
// effective defines differ from the ones the slot last fetched for, so an
// unchanged slot costs two 64-bit compares and a poll. Drawing thread only.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"

#include <cstdint>
#include <memory>

namespace zun {
class VertexDeclaration;
}

namespace zun::graphics {

class EffectManager;
class SceneViewData;
class ShaderCache;

class ShaderSlot {
public:
    const EffectDefines& GetRequestedDefines() const { return m_requestedDefines; }
    void SetRequestedDefines(const EffectDefines& defines) { m_requestedDefines = defines; }
    const EffectDefines& GetEffectiveDefines() const { return m_effectiveDefines; }
    void SetEffectiveDefines(const EffectDefines& defines) { m_effectiveDefines = defines; }

    // Makes the slot hold the Shader for its effective defines and polls it.
    // Callers then read the Shader's number for the sort key, and test
    // Shader::IsReady when they draw. Ordinary passes compile with
    // SHADER_COMPILE_THREADED_ASYNC; the minimap pass with
    // SHADER_COMPILE_THREADED, whose first poll waits for the compile.
    void GetReadyShader(const EffectManager& effectManager, ShaderCache& cache, ShaderType type,
                        const VertexDeclaration& declaration, int32_t tag, uint8_t compileFlags)
    {
        if (m_shader == nullptr || !(m_fetchedDefines == m_effectiveDefines)) {
            Fetch(effectManager, cache, type, declaration, tag, compileFlags);
        }
        m_shader->PollReady(effectManager);
    }

    // The Shader last obtained, or empty.
    const std::shared_ptr<Shader>& GetShader() const { return m_shader; }
    // The same for drawing in `view`: a view that asks to wait for programs
    // first blocks until the slot's program has compiled.
    static const std::shared_ptr<Shader>& GetShader(const ShaderSlot& slot, const SceneViewData& view);

    // Both define sets zeroed and the Shader released.
    void Reset();

private:
    void Fetch(const EffectManager& effectManager, ShaderCache& cache, ShaderType type,
               const VertexDeclaration& declaration, int32_t tag, uint8_t compileFlags);

    EffectDefines m_requestedDefines;
    EffectDefines m_effectiveDefines;
    // The effective defines m_shader was fetched for (a shared Shader keeps
    // its first requester's defines, so its own set cannot tell).
    EffectDefines m_fetchedDefines;
    std::shared_ptr<Shader> m_shader;
};

} // namespace zun::graphics
