// Library source 36: the pixel body of the alpha-tested or stippled
// model-geometry depth stage (type 2), classic materials; source 38 is the
// same body for KS7 materials (the texel functions differ). Writes the
// world normal, encoded 0 to 1, for passes that read it (SSAO); with
// DEPTH_ONLY_GEOMETRY_PASS only depth matters and the colour is 0.
#include "ModelGeometryStipple.glsl"

void main()
{
#if defined(MODEL_GEOMETRY_STIPPLE)
    if (StippleVisibility(vWorldPosition) < StippleThreshold()) {
        discard;
    }
#endif
#if defined(ALPHA_ENABLED)
    float alpha = 1.0;
#if defined(TEXTURE_ATLAS)
    alpha = GetMaterialAlbedo(vTextureUV, vMaterialSettingsSlotXY_BatchFlags.xy).a;
#endif
#if defined(VERTEX_COLOUR)
    alpha *= vVertexAlbedo.a;
#endif
    if (alpha <= uAlphaTestThreshold) {
        discard;
    }
#endif
#if defined(DEPTH_ONLY_GEOMETRY_PASS)
    gl_FragColor = vec4(0.0);
#else
    vec3 normal = vNormal * inversesqrt(max(dot(vNormal, vNormal), 1.0e-8));
#if defined(NORMAL_MAP) && defined(TEXTURE_ATLAS)
    vec4 normalTexel = GetMaterialNormalTexel(vTextureUV, vMaterialSettingsSlotXY_BatchFlags.xy);
    normal = normalize(TangentFrame(normal, vTangent) * DecodeMaterialNormal(normalTexel));
#endif
    gl_FragColor = vec4(normal * 0.5 + 0.5, 1.0);
#endif
}
