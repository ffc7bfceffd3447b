#include "libs/graphics/kestrel7/effects/PostProcessingParameters.h"

namespace zun::graphics {

namespace {

constexpr ShaderParameterDesc PostParameter(const char* name, uint32_t type)
{
    return ShaderParameterDesc{name, HashParameterName(name), type, false, 14};
}

constexpr uint32_t PP_F = SHADER_PARAMETER_FLOAT;
constexpr uint32_t PP_V2 = SHADER_PARAMETER_VEC2;
constexpr uint32_t PP_V3 = SHADER_PARAMETER_VEC3;
constexpr uint32_t PP_V4 = SHADER_PARAMETER_VEC4;
constexpr uint32_t PP_S = SHADER_PARAMETER_SAMPLER_OR_INT;

constexpr std::array<ShaderParameterDesc, POST_PROCESSING_PARAMETER_COUNT> PARAMETERS = {
    PostParameter("sSceneHDRTex", PP_S),
    PostParameter("sAvgLumTex", PP_S),
    PostParameter("sSourceTex", PP_S),
    PostParameter("sSourceDepthTex", PP_S),
    PostParameter("sDepthTex", PP_S),
    PostParameter("uMinBlackLum", PP_F),
    PostParameter("uMaxWhiteLum", PP_F),
    PostParameter("uMaxLum", PP_F),
    PostParameter("uExposureKey", PP_F),
    PostParameter("uMinAutoExposure", PP_F),
    PostParameter("uMaxAutoExposure", PP_F),
    PostParameter("uZBufferParams", PP_V4),
    PostParameter("uViewportLookupScale", PP_V4),
    PostParameter("uSampleOffsets3x3", PP_V4),
    PostParameter("uSampleOffsets2x2", PP_V4),
    PostParameter("uSampleOffsets4x4", PP_V4),
    PostParameter("sLogLumTex", PP_S),
    PostParameter("uTimeDelta", PP_F),
    PostParameter("uExposureSpeedMul", PP_F),
    PostParameter("sPrevAdaptedLumTex", PP_S),
    PostParameter("uBrightnessThreshold", PP_F),
    PostParameter("uSampleOffsetsWeights", PP_V4),
    PostParameter("uSourceTexSlice", PP_F),
    PostParameter("uSamplePixelSizeAndIteration", PP_V3),
    PostParameter("uSamplePixelAndHalfPixelSizes", PP_V4),
    PostParameter("uBlueShiftCoef", PP_F),
    PostParameter("uBloomScale", PP_F),
    PostParameter("sBloomTex", PP_S),
    PostParameter("uFxaaQualityRcpFrame", PP_V2),
    PostParameter("uFxaaQualitySubpix", PP_F),
    PostParameter("uFxaaQualityEdgeThreshold", PP_F),
    PostParameter("uFxaaQualityEdgeThresholdMin", PP_F),
    PostParameter("uColourRemapWeightings", PP_V4),
    PostParameter("sColourRemapTex1", PP_S),
    PostParameter("sColourRemapTex2", PP_S),
    PostParameter("sColourRemapTex3", PP_S),
    PostParameter("uOutlineAndShadowRcpFrame", PP_V2),
    PostParameter("uOutlineAndShadowColour", PP_V4),
    PostParameter("uOutlineAndShadowSwitch", PP_S),
    PostParameter("uOutlineAndShadowClampSwitch", PP_S),
    PostParameter("sCubeMap", PP_S),
    PostParameter("uDofFocalPoint", PP_F),
    PostParameter("uDofParams", PP_V4),
    PostParameter("uBokehParams", PP_V4),
    PostParameter("uFocusSize", PP_V2),
    PostParameter("sBlurNearTex", PP_S),
    PostParameter("sBlurFarTex", PP_S),
    PostParameter("sFocusTex", PP_S),
};

} // namespace

std::span<const ShaderParameterDesc, POST_PROCESSING_PARAMETER_COUNT> GetPostProcessingParameters()
{
    return PARAMETERS;
}

} // namespace zun::graphics
