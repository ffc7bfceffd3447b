#include "libs/graphics/kestrel7/materials/shaders/generators/Texture2DPixelGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

Texture2DPixelGenerator::Texture2DPixelGenerator()
    : ShaderGenerator({}, {})
{
}

std::string Texture2DPixelGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS);
    text << "uniform sampler2D uColorTexture;\nin vec2 vTextureUV;\n"
            "\nvoid main()\n{\n"
            "    gl_FragColor = texture2D(uColorTexture, vTextureUV);\n"
            "}\n";
    return text.GetText();
}

} // namespace zun::graphics
