#include "libs/graphics/kestrel7/effects/PostProcessingParameters.h"

namespace zun::graphics {

namespace {

constexpr ShaderParameterDesc Parameter(const char* name, uint32_t type)
{
    return ShaderParameterDesc{name, HashParameterName(name), type, false, 14};
}

constexpr uint32_t F = SHADER_PARAMETER_FLOAT;
constexpr uint32_t V2 = SHADER_PARAMETER_VEC2;
constexpr uint32_t V3 = SHADER_PARAMETER_VEC3;
constexpr uint32_t V4 = SHADER_PARAMETER_VEC4;
constexpr uint32_t S = SHADER_PARAMETER_SAMPLER_OR_INT;

constexpr std::array<ShaderParameterDesc, POST_PROCESSING_PARAMETER_COUNT> PARAMETERS = {
    Parameter("sSceneHDRTex", S),
    Parameter("sAvgLumTex", S),
    Parameter("sSourceTex", S),
    Parameter("sSourceDepthTex", S),
    Parameter("sDepthTex", S),
    Parameter("uMinBlackLum", F),
    Parameter("uMaxWhiteLum", F),
    Parameter("uMaxLum", F),
    Parameter("uExposureKey", F),
    Parameter("uMinAutoExposure", F),
    Parameter("uMaxAutoExposure", F),
    Parameter("uZBufferParams", V4),
    Parameter("uViewportLookupScale", V4),
    Parameter("uSampleOffsets3x3", V4),
    Parameter("uSampleOffsets2x2", V4),
    Parameter("uSampleOffsets4x4", V4),
    Parameter("sLogLumTex", S),
    Parameter("uTimeDelta", F),
    Parameter("uExposureSpeedMul", F),
    Parameter("sPrevAdaptedLumTex", S),
    Parameter("uBrightnessThreshold", F),
    Parameter("uSampleOffsetsWeights", V4),
    Parameter("uSourceTexSlice", F),
    Parameter("uSamplePixelSizeAndIteration", V3),
    Parameter("uSamplePixelAndHalfPixelSizes", V4),
    Parameter("uBlueShiftCoef", F),
    Parameter("uBloomScale", F),
    Parameter("sBloomTex", S),
    Parameter("uFxaaQualityRcpFrame", V2),
    Parameter("uFxaaQualitySubpix", F),
    Parameter("uFxaaQualityEdgeThreshold", F),
    Parameter("uFxaaQualityEdgeThresholdMin", F),
    Parameter("uColourRemapWeightings", V4),
    Parameter("sColourRemapTex1", S),
    Parameter("sColourRemapTex2", S),
    Parameter("sColourRemapTex3", S),
    Parameter("uOutlineAndShadowRcpFrame", V2),
    Parameter("uOutlineAndShadowColour", V4),
    Parameter("uOutlineAndShadowSwitch", S),
    Parameter("uOutlineAndShadowClampSwitch", S),
    Parameter("sCubeMap", S),
    Parameter("uDofFocalPoint", F),
    Parameter("uDofParams", V4),
    Parameter("uBokehParams", V4),
    Parameter("uFocusSize", V2),
    Parameter("sBlurNearTex", S),
    Parameter("sBlurFarTex", S),
    Parameter("sFocusTex", S),
};

} // namespace

std::span<const ShaderParameterDesc, POST_PROCESSING_PARAMETER_COUNT> GetPostProcessingParameters()
{
    return PARAMETERS;
}

} // namespace zun::graphics
