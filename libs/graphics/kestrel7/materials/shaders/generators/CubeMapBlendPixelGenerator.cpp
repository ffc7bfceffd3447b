#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/generators/PaddedShaderText.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

CubeMapBlendPixelGenerator::CubeMapBlendPixelGenerator()
    : CubeMapBlendPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

CubeMapBlendPixelGenerator::CubeMapBlendPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string CubeMapBlendPixelGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    static constexpr const char* DECLARATIONS = "in vec3 vTexCoord;\n"
                                                "uniform samplerCube sTextureCubeA;\n"
                                                "uniform samplerCube sTextureCubeB;\n"
                                                "uniform float uLerpValue;\n";
    static constexpr const char* BODY = "void main()\n"
                                        "{\n"
                                        "    vec3 sampleA = textureCube(sTextureCubeA, vTexCoord).rgb;\n"
                                        "    vec3 sampleB = textureCube(sTextureCubeB, vTexCoord).rgb;\n"
                                        "    gl_FragColor = vec4(mix(sampleA, sampleB, uLerpValue), 1.0);\n"
                                        "}\n";
    static constexpr const char* SRGB_BODY = "void main()\n"
                                             "{\n"
                                             "    vec3 sampleA = textureCubeSRGB(sTextureCubeA, vTexCoord).rgb;\n"
                                             "    vec3 sampleB = textureCubeSRGB(sTextureCubeB, vTexCoord).rgb;\n"
                                             "    vec3 blended = mix(sampleA, sampleB, uLerpValue);\n"
                                             "    gl_FragColor = vec4(LinearToSRGB(blended), 1.0);\n"
                                             "}\n";
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS);
    if (m_caps.m_srgbTextures) {
        const char* pCubeSnippet = tidemark::ShaderlibShims::ReportTextureCubeUnsupported(true);
        ZUN_ASSERT_MSG(pCubeSnippet != nullptr, "The shader library has no cube-texture snippet");
        text << PadShaderLines(pCubeSnippet);
    }
    text << PadShaderLines(DECLARATIONS) << PadShaderLines(m_caps.m_srgbTextures ? SRGB_BODY : BODY);
    return text.GetText();
}

} // namespace zun::graphics
