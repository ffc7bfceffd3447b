#include "libs/graphics/kestrel7/materials/shaders/generators/DepthPackVertexGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

DepthPackVertexGenerator::DepthPackVertexGenerator()
    : ShaderGenerator({}, {})
{
}

std::string DepthPackVertexGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text << "attribute vec3 aVertexPosition;\n" << "attribute vec2 aTextureUV;\n" << "out vec2 vTextureUV;\n"
         << "\nvoid main()\n{\n"
            "    gl_Position = vec4(aVertexPosition.xy, 0.0, 1.0);\n"
            "    vTextureUV = aTextureUV;\n"
            "    // The depth buffer is read upside down.\n"
            "    vTextureUV.y = 1.0 - vTextureUV.y;\n"
            "}\n";
    return text.GetText();
}

} // namespace zun::graphics
