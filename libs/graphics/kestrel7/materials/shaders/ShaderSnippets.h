#pragma once
// Uniform blocks and GLSL functions that several generated programs share,
// each written as text that a generator appends at its place among the
// declarations. Some are fixed text; the others follow the render device's
// capabilities (ShaderSnippetCaps) or a parameter. Library sources 54, 74,
// 75 and 83 hold the functions that use the declarations written here.
//
// The fatal stops below are broken invariants of the generators: they ask
// for a disk type, a lookup mode or the point-light shadow block only where
// it exists.

#include <cstdint>
#include <string>

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

// What the snippets read of the device.
struct ShaderSnippetCaps {
    bool m_hardwarePCF = false;
    bool m_depthTextures = false;
    // Offset lookups (textureLodOffset) exist, and the largest texel offset
    // they take.
    bool m_offsetLookups = false;
    int32_t m_maxTexelOffset = 0;
    bool m_srgbTextures = false;
    bool m_standardDerivatives = false;
    bool m_textureLod = false;
    bool m_textureGradients = false;
    bool m_textureMipLimit = false;

    // Comparison samplers are used only with both hardware PCF and depth
    // textures.
    bool UsesPCF() const { return m_hardwarePCF && m_depthTextures; }

    // Offset lookups come with GLSL ES 3 (texture offsets level 2), whose
    // smallest guaranteed largest offset is 7; the texture-level limit
    // comes with it too.
    static ShaderSnippetCaps FromDevice(const RenderDeviceCaps& caps);
    // The render device's.
    static ShaderSnippetCaps FromDevice();
};

// Sample table of a Poisson disk, in texels within the unit disc.
struct PoissonDisk {
    uint32_t m_sampleCount = 0;
    const float (*m_pSamples)[2] = nullptr;
};

// The "Sunlight" block (200 characters).
std::string WriteSunlightBlock();
// The irradiance coefficient index defines and "uIrradianceSHCoefs" (431
// characters).
std::string WriteIrradianceBlock();
// "EvaluateSHLighting2ndOrder": second-order spherical-harmonic lighting
// of a normal from the seven irradiance coefficient vectors.
std::string WriteSHLightingFunction();
std::string WriteHDRScaleFunction();
std::string WriteSSAOMapDeclaration();
std::string WritePointLightDataDeclarations();
// The light-index map's defines around library source 74.
std::string WritePointLightIndicesDefines(const ShaderSnippetCaps& caps = ShaderSnippetCaps::FromDevice());
// Needs PCF (fatal otherwise).
std::string WritePointLightShadowMappingBlock(const ShaderSnippetCaps& caps = ShaderSnippetCaps::FromDevice());
std::string WritePointLightShadowFunctions(const ShaderSnippetCaps& caps = ShaderSnippetCaps::FromDevice());
std::string WriteSunlightShadowsBlock(const ShaderSnippetCaps& caps = ShaderSnippetCaps::FromDevice());
std::string WriteSunlightShadowFunctions(const ShaderSnippetCaps& caps = ShaderSnippetCaps::FromDevice());
std::string WriteShadowCascadeIndexFunctions();
// The shadow-map filtering library, once per text (guarded); disk types 4
// to 8 (fatal otherwise).
std::string WriteShadowMapFiltering(int32_t diskType, const ShaderSnippetCaps& caps = ShaderSnippetCaps::FromDevice());
// Disk types 4 to 8: 8, 12, 16, 24 and 32 samples (fatal otherwise).
PoissonDisk GetPoissonDisk(int32_t diskType);
// Lookup modes: 0 clamp, 1 repeat, 2 the material's own wrap bits (fatal
// otherwise).
std::string WriteTextureAtlasLookup(int32_t lookupMode,
                                    const ShaderSnippetCaps& caps = ShaderSnippetCaps::FromDevice());
// The stipple cut-out uniforms (115 characters).
std::string WriteStippleCutoutUniforms();

} // namespace zun::graphics
