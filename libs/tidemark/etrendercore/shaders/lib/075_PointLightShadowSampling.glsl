// Library source 75: point-light shadows. Written after the
// "PointLightShadows" block (uPointLightSMConsts), uPointLightShadowMap and
// the shadow-map filters. Each casting light keeps its six cube faces in a
// shadow atlas; the depth stored is the squared distance to the light,
// scaled by FilterBiasParams.x, with the bias FilterBiasParams.y.
#if defined(SHADER_TYPE_PIXEL)
// The cube face a direction falls on: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z;
// uv in 0 to 1 on that face.
int PointLightShadowFace(highp vec3 direction, out vec2 uv)
{
    vec3 size = abs(direction);
    if (size.x >= size.y && size.x >= size.z) {
        uv = vec2(direction.x > 0.0 ? -direction.z : direction.z, -direction.y) / size.x;
        return direction.x > 0.0 ? 0 : 1;
    }
    if (size.y >= size.z) {
        uv = vec2(direction.x, direction.y > 0.0 ? direction.z : -direction.z) / size.y;
        return direction.y > 0.0 ? 2 : 3;
    }
    uv = vec2(direction.z > 0.0 ? direction.x : -direction.x, -direction.y) / size.z;
    return direction.z > 0.0 ? 4 : 5;
}

// 1.0 lit, 0.0 in shadow, for light `caster` (0 to
// MAX_SHADOW_CASTING_POINT_LIGHTS - 1) and the vector from the light to
// the point.
float GetPointLightShadowAttenuation(int caster, highp vec3 lightToPoint)
{
    float lit = 1.0;
    vec2 faceUV;
    int face = PointLightShadowFace(lightToPoint, faceUV);
    for (int light = 0; light < MAX_SHADOW_CASTING_POINT_LIGHTS; ++light) {
        if (light == caster && uPointLightSMConsts[light].EnabledFadeViewParams.x > 0.0) {
            highp vec4 extents = uPointLightSMConsts[light].AtlasFaceUVExtents[0];
            for (int index = 1; index < 6; ++index) {
                if (index == face) {
                    extents = uPointLightSMConsts[light].AtlasFaceUVExtents[index];
                }
            }
            highp vec2 atlasUV = extents.xy + (faceUV * 0.5 + 0.5) * uPointLightSMConsts[light].AtlasFaceUVScale;
            highp vec4 filterBias = uPointLightSMConsts[light].FilterBiasParams;
            highp float depth = dot(lightToPoint, lightToPoint) * filterBias.x - filterBias.y;
            lit = ShadowDepthMapDiskFilter(uPointLightShadowMap, vec4(atlasUV, depth, 1.0),
                                           uPointLightSMConsts[light].AtlasFaceUVTexelSize, extents);
        }
    }
    return lit;
}
#endif
