#include "libs/graphics/kestrel7/materials/shaders/generators/ShadowCascadeIndexPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/generators/PaddedShaderText.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ShadowCascadeIndexPixelGenerator::ShadowCascadeIndexPixelGenerator()
    : ShaderGenerator({}, {})
{
}

std::string ShadowCascadeIndexPixelGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    static constexpr const char* TEXT = "flat in float vColor;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    gl_FragColor.r = vColor;\n"
                                        "}\n";
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS);
    text << PadShaderLines(TEXT);
    return text.GetText();
}

} // namespace zun::graphics
