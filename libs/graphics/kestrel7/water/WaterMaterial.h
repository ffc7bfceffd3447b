#pragma once
// The render material of a water patch: the shader slots of the passes the
// patch takes part in, the water's parameter block and its four textures
// (two flow maps, foam, mask). The textures are loaded through the texture
// manager before the patch is drawn; the flow fade is a triangle wave of the
// water's tick; the water uniforms and samplers are set while a water patch
// is drawn with WATER_PARAMETERS. Main thread only.
//
// The texture sources are texture ids (-1: none), filled by the owner.

#include "libs/graphics/kestrel7/materials/RenderMaterial.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun {
class DrawCallState;
struct RenderDeviceCaps;
class ShaderProgram;
namespace render {
class Texture;
}
} // namespace zun

namespace zun::graphics {

class SceneEffects;
class SceneViewData;
class TextureManager;

// Vector and matrix members are 16-byte aligned, as uniform uploads need.
struct WaterParameters {
    alignas(16) std::array<float, 4> flowMeta{0.0f, 0.0f, 0.0f, 0.0f};
    float tick = 0.0f;
    alignas(16) std::array<float, 9> rotation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    alignas(16) std::array<float, 9> uvRotation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 2> scale{1.0f, 1.0f};
    float foamScale = 0.0f;
    float foamDepth = 0.0f;
    // Written by the owner; floats 6 and 5 feed the BRDF parameters.
    std::array<float, 8> waterType{};
    // GetTickFade of the tick, written by the owner with it.
    float flowFade = 0.0f;
    std::array<float, 2> brdfExtra{1.0f, 0.0f};
    float transitionFade = -1.0f;
};

// Where the four textures (and the extra one the fade tests) come from.
struct WaterTextureSources {
    static constexpr int32_t NONE = -1;
    int32_t flow1 = NONE;
    int32_t extra = NONE;
    int32_t flow2 = NONE;
    // N: the flow fade rises over N units of tick x 50 and falls over the
    // next N; 0 disables it.
    int32_t flowFadePeriod = 0;
    int32_t foam = NONE;
    int32_t mask = NONE;
};

class WaterMaterial : public RenderMaterial {
public:
    // The four texture roles, in the order of the renderer's units.
    enum TextureRole : uint32_t { FLOW_1 = 0, FLOW_2 = 1, FOAM = 2, MASK = 3, TEXTURE_ROLE_COUNT = 4 };
    // Devices below this capability level draw water without textures.
    static constexpr int32_t TEXTURED_CAPABILITY_LEVEL = 3;

    WaterMaterial();
    ~WaterMaterial() override;

    WaterParameters& GetParameters() { return m_parameters; }
    const WaterParameters& GetParameters() const { return m_parameters; }
    WaterTextureSources& GetTextureSources() { return m_sources; }
    const WaterTextureSources& GetTextureSources() const { return m_sources; }

    // True when every texture the material uses is available, for the render
    // device's capabilities and `textureSetting` (the texture-quality
    // setting: 2 keeps the textures uncompressed).
    bool LoadTextures(TextureManager& textures, int32_t textureSetting);
    // The same for a device with `caps`.
    bool LoadTextures(TextureManager& textures, const RenderDeviceCaps& caps, int32_t textureSetting);
    // The format flags of the flow textures on a device with `caps`.
    static uint32_t TextureFormatFlags(const RenderDeviceCaps& caps, int32_t textureSetting);

    // The flow fade of tick `t`, in [0, 1].
    float GetTickFade(float t) const;

    // The water uniforms, and the samplers of the textures present on
    // `units` (flow 1, flow 2, foam, mask). The shader must be ready.
    void SetShaderParameters(DrawCallState& state, const SceneViewData& view, ShaderProgram& program,
                             const SceneEffects& effects, const std::array<int32_t, 4>& units) const;

    // Empties the four textures.
    void ReleaseTextures();
    const vmk::shared_ptr<render::Texture>& GetTexture(TextureRole role) const { return m_textures[role]; }
    void SetTexture(TextureRole role, const vmk::shared_ptr<render::Texture>& texture) { m_textures[role] = texture; }
    bool HasFlowTexture() const { return m_textures[FLOW_1] != nullptr || m_textures[FLOW_2] != nullptr; }

    // The process-wide extinction strength (2.0 at start); the uniform takes
    // it x 0.0001.
    static void SetExtinctionStrength(float strength);
    static float GetExtinctionStrength();

private:
    WaterParameters m_parameters;
    WaterTextureSources m_sources;
    std::array<vmk::shared_ptr<render::Texture>, TEXTURE_ROLE_COUNT> m_textures;
};

} // namespace zun::graphics
