#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

TerrainShadowVertexGenerator::TerrainShadowVertexGenerator()
    : TerrainShadowVertexGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

TerrainShadowVertexGenerator::TerrainShadowVertexGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({EffectDefine::VIEW_TRANSFORMS}, {})
    , m_depthClamp(caps.m_DepthClamp)
{
}

std::string TerrainShadowVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << "attribute vec3 aVertexPosition;\n" << scene_texts::MODEL_MATRIX << WriteViewTransformsBlock();
    text << "\nvoid main()\n{\n   gl_Position = uModelMatrix * vec4(aVertexPosition, 1.0);\n";
    text << " gl_Position.z = (gl_Position.z - 0.5) * 2.0;\n";
    if (!m_depthClamp) {
        text << scene_texts::SHADOW_NEAR_CLIP;
    }
    text << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
