#include "libs/graphics/kestrel7/materials/shaders/generators/DepthPackPixelGenerator.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

DepthPackPixelGenerator::DepthPackPixelGenerator()
    : DepthPackPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

DepthPackPixelGenerator::DepthPackPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({MSAA, VIEWPORTLOOKUPSCALE}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string DepthPackPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "uniform vec2 uTexelSize;\nuniform SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;\nin vec2 vTextureUV;\n";
    // The multisample reads take the target's size in texels.
    text << "uniform vec4 uViewportLookupScale;\n";
    text << "\nvoid main()\n{\n"
            "    highp float x1 = texture2DMultisample(uDepthTexture, vTextureUV, uViewportLookupScale.zw).r;\n"
            "    highp float x2 = texture2DMultisample(uDepthTexture, vTextureUV + vec2(uTexelSize.x * 0.5, 0.0), "
            "uViewportLookupScale.zw).r;\n"
            "    x1 = clamp(x1, 0.0, 0.999999);\n"
            "    x2 = clamp(x2, 0.0, 0.999999);\n"
            "    gl_FragColor = vec4(PackFloatToVec2(x1), PackFloatToVec2(x2));\n"
            "}\n";
    return text.GetText();
}

} // namespace zun::graphics
