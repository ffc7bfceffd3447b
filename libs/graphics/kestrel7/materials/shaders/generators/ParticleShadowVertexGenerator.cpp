#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

ParticleShadowVertexGenerator::ParticleShadowVertexGenerator()
    : ParticleShadowVertexGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

ParticleShadowVertexGenerator::ParticleShadowVertexGenerator(const RenderDeviceCaps&)
    : ShaderGenerator({EffectDefine::VIEW_TRANSFORMS}, {})
{
}

std::string ParticleShadowVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << scene_texts::PARTICLE_ATTRIBUTES << WriteViewTransformsBlock();
    text << "out vec4 vVertexAlbedo;\nout vec2 vTextureUV;\nflat out vec2 vMaterialSettingsSlotXY;\n";
    text.WriteLibrarySource(46);
    return text.GetText();
}

} // namespace zun::graphics
