#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenPass19PixelGenerator.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ScreenPass19PixelGenerator::ScreenPass19PixelGenerator()
    : ScreenPass19PixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

ScreenPass19PixelGenerator::ScreenPass19PixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({MSAA, VIEWPORTLOOKUPSCALE}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string ScreenPass19PixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, ShaderPrecisions{2, 1, 2, 1, 1}, defines);
    text.WriteLibrarySource(47);
    return text.GetText();
}

} // namespace zun::graphics
