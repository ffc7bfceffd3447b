#include "libs/graphics/kestrel7/materials/shaders/generators/WaterVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

WaterVertexGenerator::WaterVertexGenerator()
    : WaterVertexGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

WaterVertexGenerator::WaterVertexGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({VIEW_TRANSFORMS, WATER_PARAMETERS},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({GAMMA_CORRECT_INPUTS, SUNLIGHT_DIRECT_LIGHTING, SUNLIGHT_SHADOWS, CAUSTICS_COMPUTE, CAUSTICS_STENCIL, LIGHT_SCATTERING, FOG_DISTANCE, CLIP_PLANE, CLIP_PLANE_CLAMP, WATER_NORMAL_MAPS, WATER_FOAM_MAP}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string WaterVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool scattering = defines.Test(SUNLIGHT_DIRECT_LIGHTING) && defines.Test(LIGHT_SCATTERING);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << "uniform mat4 uModelMatrix;\n" << WriteViewTransformsBlock();
    if (scattering) {
        text << WriteSunlightBlock();
    }
    text << "uniform mat3 uWaterRotMatrix;\n"
            "uniform mat3 uWaterUVRotationMatrix;\n"
            "uniform vec4 uWaterFlow_FlowSpeedInv_YTranslate;\n"
            "uniform vec4 uWaterColour;\n"
            "uniform vec4 uWaterWaveHeight_WaveLengthInv_GridRes_EdgeFadeSize;\n"
            "uniform vec3 uWaterDepthFadeAlphaInv_FadeWaveHeightInv_Offset;\n"
            "uniform vec4 uWaterFlowMeta;\n";
    if (scattering) {
        text.WriteLibrarySource(64);
    }
    if (defines.Test(CLIP_PLANE)) {
        text.WriteLibrarySource(52);
    }
    if (defines.Test(CAUSTICS_COMPUTE) || defines.Test(CAUSTICS_STENCIL)) {
        text << "uniform float uCausticsPlaneHeight;\n";
    }
    text << "out highp vec3 vPosition;\nout vec4 vVertexAlbedo;\nout highp vec4 vVertexUV;\nout vec4 vColour;\n"
            "out highp vec3 vFlow_Depth;\n";
    if (scattering || defines.Test(FOG_DISTANCE)) {
        text.WriteLibrarySource(65);
    }
    text << "out vec4 vNormal_ViewSpaceDepth;\n";
    if (scattering) {
        text.WriteLibrarySource(63);
    }
    text.WriteLibrarySource(106);
    return text.GetText();
}

} // namespace zun::graphics
