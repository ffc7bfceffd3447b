// Library source 34: the pixel body of the model-geometry highlight stage
// (type 1): the tint, strongest where the surface turns away from the
// camera, stippled out near and far. With ALPHA_ENABLED the material's
// alpha (texture atlas, vertex colour) cuts it like the lit stage.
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
    vec3 normal = vNormal * inversesqrt(max(dot(vNormal, vNormal), 1.0e-8));
    vec3 toCamera = normalize(uCameraPosition - vWorldPosition);
    float rim = 1.0 - abs(dot(normal, toCamera));
    gl_FragColor = vec4(uTint.rgb, uTint.a * mix(0.5, 1.0, rim));
}
