// Library source 54: cascaded sunlight shadows. Written after the
// "SunlightShadows" block, the shadow samplers, the shadow-map filters and
// the cascade-index functions. The filter follows the quality define:
// SHADOWS_QUALITY_LOW one tap, SHADOWS_QUALITY_HIGH the approximate 4 x 4
// box, SHADOWS_QUALITY_ULTRA the Poisson disk, otherwise the 2 x 2 box.
#if defined(SHADER_TYPE_PIXEL)
// The cascade (0 to MAX_ATLAS_CASCADES - 1) of a view-space depth: the
// number of cascade far planes the depth lies beyond.
float GetSunlightShadowCascade(highp float viewDepth)
{
    vec4 beyond = step(uCascadeFrustumViewDepths, vec4(viewDepth));
    return min(dot(beyond, vec4(1.0)), float(MAX_ATLAS_CASCADES - 1));
}

float FilterSunlightShadow(highp vec4 texCoords, highp vec2 texelSize, highp vec4 uvExtents)
{
#if defined(SHADOWS_QUALITY_LOW)
    return ShadowDepthMapFilter1x1(uSunlightShadowMap, texCoords);
#elif defined(SHADOWS_QUALITY_HIGH)
    return ShadowDepthMapFilter4x4BoxApprox(uSunlightShadowMap, texCoords, texelSize, uvExtents);
#elif defined(SHADOWS_QUALITY_ULTRA)
    return ShadowDepthMapDiskFilter(uSunlightShadowMap, texCoords, texelSize, uvExtents);
#else
    return ShadowDepthMapFilter2x2Box(uSunlightShadowMap, texCoords, texelSize, uvExtents);
#endif
}

// 1.0 lit, 0.0 in shadow, faded out towards the shadow distance
// (uSunlightFadeAttenParams.xy: fade start and 1 / fade length) and
// weakened by the object's own attenuation.
float GetSunlightShadowAttenuation(highp vec3 worldPosition, highp float viewDepth)
{
    float cascade = GetSunlightShadowCascade(viewDepth);
    highp vec4 texCoords = vec4(0.0);
    highp vec4 uvExtents = vec4(0.0);
    for (int index = 0; index < MAX_ATLAS_CASCADES; ++index) {
        if (float(index) == cascade) {
            texCoords = uSunlightViewProjTexMatrix[index] * vec4(worldPosition, 1.0);
            uvExtents = vec4(uCascadeMinAtlasExtents[index].xy, uCascadeMaxAtlasExtents[index].xy);
        }
    }
    texCoords.xyz /= max(texCoords.w, 0.0001);
    highp vec2 texelSize = uMappingParams.xy;
    float lit = FilterSunlightShadow(texCoords, texelSize, uvExtents);
#if defined(TRANSLUCENT_SHADOWS)
    lit *= ShadowTranslucencyMapFilter2x2Box(uSunlightShadowTranslucencyMap, texCoords, texelSize, uvExtents);
#endif
    float fade = clamp((viewDepth - uSunlightFadeAttenParams.x) * uSunlightFadeAttenParams.y, 0.0, 1.0);
    lit = mix(lit, 1.0, fade);
    return mix(1.0, lit, uObjectShadowAtten);
}
#endif
