#include "libs/graphics/kestrel7/materials/shaders/generators/Texture2DVertexGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

Texture2DVertexGenerator::Texture2DVertexGenerator()
    : ShaderGenerator({}, {})
{
}

std::string Texture2DVertexGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text << "attribute vec2 aVertexPosition2D;\nattribute vec2 aTextureUV;\nuniform mat4 uProjectionMatrix;\nout vec2 vTextureUV;\n"
            "\nvoid main()\n{\n"
            "    gl_Position = uProjectionMatrix * vec4(aVertexPosition2D, 0.0, 1.0);\n"
            "    vTextureUV = aTextureUV;\n"
            "}\n";
    return text.GetText();
}

} // namespace zun::graphics
