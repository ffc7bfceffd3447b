#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ParticleVertexGenerator::ParticleVertexGenerator()
    : ParticleVertexGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

ParticleVertexGenerator::ParticleVertexGenerator(const RenderDeviceCaps&)
    : ShaderGenerator({VIEW_TRANSFORMS},
                      {GAMMA_CORRECT_INPUTS, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE, SOFT_PARTICLES})
{
}

std::string ParticleVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    // Unlike billboards, particles scatter light without direct sunlight.
    const bool scattering = defines.Test(LIGHT_SCATTERING);
    const bool fog = defines.Test(FOG_DISTANCE);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << scene_texts::PARTICLE_ATTRIBUTES << WriteViewTransformsBlock();
    if (defines.Test(SUNLIGHT_DIRECT_LIGHTING)) {
        text << WriteSunlightBlock();
    }
    if (scattering) {
        text.WriteLibrarySource(64);
    }
    if (fog) {
        text.WriteLibrarySource(56);
    }
    text << "out highp vec4 vWorldPosition;\nflat out vec4 vVertexAlbedo;\nflat out vec2 vMaterialSettingsSlotXY;\n"
            "out vec2 vTextureUV;\n";
    if (defines.Test(SOFT_PARTICLES)) {
        text << "out float vViewSpaceDepth;\n";
    }
    if (scattering || fog) {
        text.WriteLibrarySource(65);
    }
    // The scattering functions light the air with the sun: without the
    // "Sunlight" block they have nothing to read.
    if (scattering && defines.Test(SUNLIGHT_DIRECT_LIGHTING)) {
        text.WriteLibrarySource(63);
    }
    if (fog) {
        text.WriteLibrarySource(55);
    }
    text.WriteLibrarySource(43);
    return text.GetText();
}

} // namespace zun::graphics
