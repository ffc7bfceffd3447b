#include "libs/graphics/kestrel7/materials/shaders/generators/Sprite2DPixelGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

Sprite2DPixelGenerator::Sprite2DPixelGenerator()
    : ShaderGenerator({}, {DIFFUSE_MAP, GUI_MIPMAP, VERTEX_COLOUR})
{
}

std::string Sprite2DPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    if (defines.Test(VERTEX_COLOUR)) {
        text << "flat in vec4 vColour;\n";
    }
    if (defines.Test(DIFFUSE_MAP)) {
        text << "in highp vec2 vTextureUV2D;\nflat in highp vec4 vTextureUVAtlasMin_Extents;\nuniform sampler2D uDiffuseMap;\n";
    }
    text.WriteLibrarySource(20);
    return text.GetText();
}

} // namespace zun::graphics
