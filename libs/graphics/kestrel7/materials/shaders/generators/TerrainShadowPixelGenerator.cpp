#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowPixelGenerator.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

TerrainShadowPixelGenerator::TerrainShadowPixelGenerator()
    : TerrainShadowPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

TerrainShadowPixelGenerator::TerrainShadowPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({}, {})
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string TerrainShadowPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "void main()\n{\n";
    // With depth textures the depth buffer is the shadow map.
    if (!m_caps.m_depthTextures) {
        text << "   gl_FragColor = PackFloatToRGBA(gl_FragCoord.z);\n";
    }
    text << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
