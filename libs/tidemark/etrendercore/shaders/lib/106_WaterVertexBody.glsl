// Library source 106: the water vertex attributes and the body of the water
// vertex stage. Written after the water uniforms, the varyings and the
// atmosphere sources its defines ask for.
//
// aWaterPosition_Depth: the vertex's position on the water's plane (before
// uWaterRotMatrix turns the body of water) and, in w, the water's depth
// there. aWaterFlow: the flow direction (xy), its speed (z) and the foam
// share (w).
// uWaterWaveHeight_WaveLengthInv_GridRes_EdgeFadeSize: wave height,
// 1 / wave length, grid resolution, edge fade size.
// uWaterFlow_FlowSpeedInv_YTranslate: the flow's texture offset now (xy),
// 1 / the flow speed, the surface's height offset.
// uWaterDepthFadeAlphaInv_FadeWaveHeightInv_Offset: 1 / the depth over which
// the water turns opaque, 1 / the depth over which waves grow to full
// height, a height offset. uWaterFlowMeta.x is the wave phase now.
// Waves fade out in shallow water, and so does the water's alpha.
attribute vec4 aWaterPosition_Depth;
attribute vec4 aWaterFlow;
#if defined(FOG_DISTANCE)
#include "056_FogVertexUniforms.glsl"
#include "055_FogVertexFunctions.glsl"
#endif

void main()
{
    highp vec3 localPosition = uWaterRotMatrix * aWaterPosition_Depth.xyz;
    highp vec4 worldPosition = uModelMatrix * vec4(localPosition, 1.0);
    highp float depth = max(aWaterPosition_Depth.w, 0.0);
    float waveFade = clamp(depth * uWaterDepthFadeAlphaInv_FadeWaveHeightInv_Offset.y, 0.0, 1.0);
    highp float waveHeight = uWaterWaveHeight_WaveLengthInv_GridRes_EdgeFadeSize.x * waveFade;
    highp float waveNumber = uWaterWaveHeight_WaveLengthInv_GridRes_EdgeFadeSize.y * TWO_PI;
    highp float phase = dot(worldPosition.xz, vec2(1.0, 0.7)) * waveNumber + uWaterFlowMeta.x;
    worldPosition.y += sin(phase) * waveHeight + uWaterFlow_FlowSpeedInv_YTranslate.w
                       + uWaterDepthFadeAlphaInv_FadeWaveHeightInv_Offset.z;
    gl_Position = uViewProjMatrix * worldPosition;
    highp float viewDepth = -(uViewMatrix * worldPosition).z;
    vPosition = worldPosition.xyz;

    vec4 albedo = uWaterColour;
#if defined(GAMMA_CORRECT_INPUTS)
    albedo.rgb = GammaToLinear(albedo.rgb);
#endif
    albedo.a *= clamp(depth * uWaterDepthFadeAlphaInv_FadeWaveHeightInv_Offset.x, 0.0, 1.0);
    vVertexAlbedo = albedo;

    highp vec2 uv = (uWaterUVRotationMatrix * vec3(worldPosition.xz, 1.0)).xy;
    highp vec2 flowOffset = uWaterFlow_FlowSpeedInv_YTranslate.xy;
    vVertexUV = vec4(uv + flowOffset, uv * 0.5 - flowOffset * 0.5);
    vColour = vec4(aWaterFlow.xy, aWaterFlow.z * uWaterFlow_FlowSpeedInv_YTranslate.z, aWaterFlow.w);
    vFlow_Depth = vec3(aWaterFlow.xy, depth);

    // The slope of the wave gives the normal.
    highp float slope = cos(phase) * waveHeight * waveNumber;
    vec3 normal = normalize(vec3(-slope, 1.0, -0.7 * slope));
    vNormal_ViewSpaceDepth = vec4(normal, viewDepth);

#if defined(FOG_DISTANCE)
    vFogFactor = ComputeFogFactor(worldPosition.xyz);
#endif
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    highp vec3 extinction = ScatteringExtinction(length(worldPosition.xyz - uCameraPosition));
    vScatteringExtinction = extinction;
    vScatteringInscatter = ScatteringInscatter(worldPosition.xyz, extinction);
#endif
}
