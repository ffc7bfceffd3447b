#include "libs/graphics/kestrel7/materials/shaders/generators/DeferredShadowsPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderUtils.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

DeferredShadowsPixelGenerator::DeferredShadowsPixelGenerator()
    : DeferredShadowsPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

DeferredShadowsPixelGenerator::DeferredShadowsPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({SUNLIGHT_DIRECT_LIGHTING},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({DEBUG_SUNLIGHT_SHADOW_CASCADE, SUNLIGHT_SHADOWS, SHADOWS_QUALITY_LOW, SHADOWS_QUALITY_MED, SHADOWS_QUALITY_HIGH, SHADOWS_QUALITY_ULTRA, TRANSLUCENT_SHADOWS, VIEW_TRANSFORMS, MSAA, VIEWPORTLOOKUPSCALE}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string DeferredShadowsPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << WriteViewTransformsBlock();
    if (defines.Test(SUNLIGHT_DIRECT_LIGHTING)) {
        text << WriteSunlightBlock();
    }
    if (defines.Test(SUNLIGHT_SHADOWS)) {
        text << "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform mat4 uSunlightViewMatrix;\nUNIFORM_BUFFER_END\n";
        text << WriteSunlightShadowsBlock(m_caps) << WriteSunlightShadowFunctions(m_caps);
        // The shadow functions leave the in/out mapping of GLSL ES 1.00
        // undone; later declarations need it back.
        text << ShaderUtils::GetInOutDefines();
    }
    text.WriteLibrarySource(9);
    return text.GetText();
}

} // namespace zun::graphics
