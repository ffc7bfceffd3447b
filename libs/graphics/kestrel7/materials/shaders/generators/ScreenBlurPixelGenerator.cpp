#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenBlurPixelGenerator.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ScreenBlurPixelGenerator::ScreenBlurPixelGenerator()
    : ScreenBlurPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

ScreenBlurPixelGenerator::ScreenBlurPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({MSAA, VIEWPORTLOOKUPSCALE, BLUR_VERTICAL}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string ScreenBlurPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text.WriteLibrarySource(23);
    return text.GetText();
}

} // namespace zun::graphics
