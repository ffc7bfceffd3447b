#include "libs/graphics/kestrel7/materials/shaders/generators/ParticlePixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ParticlePixelGenerator::ParticlePixelGenerator()
    : ParticlePixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

ParticlePixelGenerator::ParticlePixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({}, {GAMMA_CORRECT_INPUTS, SUNLIGHT_DIRECT_LIGHTING, SUNLIGHT_SHADOWS, SHADOWS_QUALITY_LOW,
                           SHADOWS_QUALITY_MED, SHADOWS_QUALITY_HIGH, SHADOWS_QUALITY_ULTRA, LIGHT_SCATTERING,
                           VOLUMETRIC_SCATTERING, VIEWPORTMAP, FOG_DISTANCE, KS7_MATERIAL, HDR_SCALE,
                           ETC_CHANNEL_SWIZZLE, VIEW_TRANSFORMS, CLIP_PLANE, SOFT_PARTICLES, VIEWPORTLOOKUPSCALE,
                           REFRACTION})
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string ParticlePixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool sunlight = defines.Test(SUNLIGHT_DIRECT_LIGHTING);
    const bool scattered = sunlight && defines.Test(LIGHT_SCATTERING);
    const bool fogOrScattered = scattered || defines.Test(FOG_DISTANCE);
    const bool softParticles = defines.Test(SOFT_PARTICLES);
    const bool sunlightShadows = defines.Test(SUNLIGHT_SHADOWS);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "in highp vec4 vWorldPosition;\nflat in vec4 vVertexAlbedo;\nflat in vec2 vMaterialSettingsSlotXY;\n"
            "in vec2 vTextureUV;\n";
    if (softParticles) {
        text << "in float vViewSpaceDepth;\n";
    }
    if (fogOrScattered) {
        text.WriteLibrarySource(62);
    }
    text << WriteViewTransformsBlock() << scene_texts::ATLAS_UNIFORMS;
    if (sunlightShadows) {
        text << "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform mat4 uSunlightViewMatrix;\nUNIFORM_BUFFER_END\n";
        text << WriteSunlightShadowsBlock(m_caps);
    }
    if (defines.Test(VIEWPORTMAP)) {
        text << scene_texts::VIEWPORT_MAP_UNIFORMS;
    }
    if (defines.Test(CLIP_PLANE)) {
        text.WriteLibrarySource(52);
    }
    if (softParticles) {
        if (defines.Test(REFRACTION)) {
            text.WriteLibrarySource(77);
        }
        text << "uniform float uParticleInvSoftScale;\n";
    }
    // After the other uniforms, and only with direct sunlight.
    if (sunlight) {
        text << WriteSunlightBlock();
    }
    text << WriteTextureAtlasLookup(scene_texts::PARTICLE_LOOKUP_MODE, m_caps);
    if (fogOrScattered) {
        text.WriteLibrarySource(61);
    }
    if (defines.Test(HDR_SCALE)) {
        text << WriteHDRScaleFunction();
    }
    if (sunlightShadows) {
        text << WriteSunlightShadowFunctions(m_caps);
    }
    const bool ks7 = defines.Test(KS7_MATERIAL);
    if (!defines.Test(VIEWPORTMAP)) {
        text << scene_texts::STILL_MATERIAL_TEXTURES;
    }
    text.WriteLibrarySource(ks7 ? 87 : 86);
    text.WriteLibrarySource(ks7 ? 45 : 42);
    return text.GetText();
}

} // namespace zun::graphics
