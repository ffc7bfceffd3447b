#include "libs/graphics/kestrel7/materials/shaders/generators/Colour2DVertexGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

Colour2DVertexGenerator::Colour2DVertexGenerator()
    : ShaderGenerator({VERTEX_TRANSFORMS2D}, {VERTEX_COLOUR})
{
}

std::string Colour2DVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text << "attribute vec2 aVertexPosition2D;\nattribute vec4 aVertexColour;\nuniform mat4 uProjectionMatrix;\n";
    if (defines.Test(VERTEX_COLOUR)) {
        text << "out vec4 vColour;\n";
    }
    text << "void main()\n{\n";
    if (defines.Test(VERTEX_COLOUR)) {
        text << "   vColour = aVertexColour;\n";
    }
    text << "   gl_Position = uProjectionMatrix * vec4(aVertexPosition2D, 1.0, 1.0);\n}\n";
    return text.GetText();
}

} // namespace zun::graphics
