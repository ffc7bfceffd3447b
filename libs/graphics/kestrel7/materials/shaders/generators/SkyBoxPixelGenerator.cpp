#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

SkyBoxPixelGenerator::SkyBoxPixelGenerator()
    : SkyBoxPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

SkyBoxPixelGenerator::SkyBoxPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, SKYBOX_LIGHT_SCATTERING, FOG_DISTANCE, SKYBOX_TRANSITION}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string SkyBoxPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool scattering = defines.Test(SUNLIGHT_DIRECT_LIGHTING) && defines.Test(LIGHT_SCATTERING);
    const bool fog = defines.Test(FOG_DISTANCE);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "uniform samplerCube uSkyBoxMap1;\nuniform samplerCube uSkyBoxMap2;\nuniform bool uSkyBoxUseFirst;\n"
            "uniform bool uSkyBoxUseSecond;\nuniform float uSkyBoxInterpolant;\nuniform float uExposure;\n";
    if (scattering) {
        text << WriteSunlightBlock();
    }
    if (fog) {
        text.WriteLibrarySource(56);
    }
    text << "in vec3 vViewSpaceNormal;\n";
    if (scattering) {
        text << "in vec4 vViewVectorAndLength;\n";
    }
    if (fog || scattering) {
        text << "uniform highp vec3 uCameraPosition;\n";
    }
    if (fog) {
        text << "uniform mediump vec4 uFogColour;\nmediump float vFogFactor;\n";
    }
    if (scattering) {
        text << "mediump vec3 vScatteringInscatter;\nmediump vec3 vScatteringExtinction;\n";
    }
    const char* pCubeSnippet = tidemark::ShaderlibShims::ReportTextureCubeUnsupported(m_caps.m_srgbTextures);
    ZUN_ASSERT_MSG(pCubeSnippet != nullptr, "The shader library has no cube-texture snippet");
    text << pCubeSnippet;
    if (fog) {
        text.WriteLibrarySource(55);
    }
    if (scattering) {
        text.WriteLibrarySource(64);
        text.WriteLibrarySource(63);
        text.WriteLibrarySource(61);
    }
    text.WriteLibrarySource(92);
    return text.GetText();
}

} // namespace zun::graphics
