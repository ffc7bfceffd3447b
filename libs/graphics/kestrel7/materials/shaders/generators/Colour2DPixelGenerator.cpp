#include "libs/graphics/kestrel7/materials/shaders/generators/Colour2DPixelGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

Colour2DPixelGenerator::Colour2DPixelGenerator()
    : ShaderGenerator({VERTEX_COLOUR}, {})
{
}

std::string Colour2DPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS);
    if (defines.Test(VERTEX_COLOUR)) {
        text << "in vec4 vColour;\n";
    }
    text << "void main()\n{\ngl_FragColor = vColour;\n}\n";
    return text.GetText();
}

} // namespace zun::graphics
