// Library source 74: point lighting. Written after the point-light data
// (uPointLightData: two vectors per light, position and radius, then
// colour and intensity) and the POINT_LIGHT_INDICES_* defines. Without
// POINT_LIGHTING_VERTEX_DATA the lights of a place come from the light
// index map: each texel holds up to four light numbers (0 for none), over
// squares of 1 / POINT_LIGHT_INDICES_INV_MAPSQUARE_FINESIZE units.
#define POINT_LIGHT_DATA_LIGHTS 16

#if !defined(POINT_LIGHTING_VERTEX_DATA)
vec4 GetPointLightIndices(highp vec3 worldPosition)
{
    highp vec2 uv = worldPosition.xz * POINT_LIGHT_INDICES_INV_MAPSQUARE_FINESIZE;
    uv = clamp(uv, uPointLightIndicesClampLimits.xy, uPointLightIndicesClampLimits.zw);
    return floor(texture2DLodCompat(uPointLightIndicesMap, uv, uPointLightIndicesLevel) * 255.0 + 0.5);
}
#endif

// The light of number `lightNumber` (1 to 16) at a point: colour times the
// attenuation and, for the diffuse term, the cosine to the normal.
vec3 EvaluatePointLight(float lightNumber, highp vec3 worldPosition, vec3 normal)
{
    vec3 result = vec3(0.0);
    for (int light = 0; light < POINT_LIGHT_DATA_LIGHTS; ++light) {
        if (float(light + 1) == lightNumber) {
            highp vec4 positionRadius = uPointLightData[light * 2];
            vec4 colourIntensity = uPointLightData[light * 2 + 1];
            highp vec3 toLight = positionRadius.xyz - worldPosition;
            highp float distanceSquared = dot(toLight, toLight);
            float radius = max(positionRadius.w, 0.0001);
            float falloff = clamp(1.0 - distanceSquared / (radius * radius), 0.0, 1.0);
            float attenuation = min(falloff * falloff * POINT_LIGHT_INDICES_ATTENUATION_FALLOFF_MAX, 1.0);
            float cosine = max(dot(normal, toLight * inversesqrt(max(distanceSquared, 0.0001))), 0.0);
            result = colourIntensity.rgb * (colourIntensity.a * attenuation * cosine);
        }
    }
    return result;
}

vec3 EvaluatePointLights(vec4 lightNumbers, highp vec3 worldPosition, vec3 normal)
{
    return EvaluatePointLight(lightNumbers.x, worldPosition, normal)
         + EvaluatePointLight(lightNumbers.y, worldPosition, normal)
         + EvaluatePointLight(lightNumbers.z, worldPosition, normal)
         + EvaluatePointLight(lightNumbers.w, worldPosition, normal);
}
