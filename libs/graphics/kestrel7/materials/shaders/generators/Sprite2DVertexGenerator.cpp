#include "libs/graphics/kestrel7/materials/shaders/generators/Sprite2DVertexGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

Sprite2DVertexGenerator::Sprite2DVertexGenerator()
    : ShaderGenerator({VERTEX_TRANSFORMS2D}, {DIFFUSE_MAP, VERTEX_COLOUR})
{
}

std::string Sprite2DVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << "attribute vec2 aVertexPosition2D;\nattribute vec4 aVertexColour;\nattribute vec2 aTextureUV;\n"
            "attribute vec2 aTextureUVAtlasMin;\nattribute vec2 aTextureUVAtlasExtents;\n";
    text << "uniform mat4 uProjectionMatrix;\n";
    if (defines.Test(VERTEX_COLOUR)) {
        text << "flat out vec4 vColour;\n";
    }
    if (defines.Test(DIFFUSE_MAP)) {
        text << "out highp vec2 vTextureUV2D;\nflat out highp vec4 vTextureUVAtlasMin_Extents;\n";
    }
    text.WriteLibrarySource(21);
    return text.GetText();
}

} // namespace zun::graphics
