// Library source 29: the billboard pixel body for classic materials
// (ShaderType::BILLBOARD). Written after the billboard varyings, the atlas
// uniforms, uAlphaTestThreshold, the atlas lookup, the atmosphere sources,
// "HDRScale" (HDR_SCALE) and the classic material texels (source 86).
// Billboards carry their lighting in the vertex colour.
void main()
{
    vec4 colour = GetMaterialAlbedo(vTextureUV, vMaterialSettingsSlotXY) * vVertexAlbedo;
    if (colour.a <= uAlphaTestThreshold) {
        discard;
    }
#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    colour.rgb = ApplyAtmosphere(colour.rgb);
#endif
#if defined(HDR_SCALE)
    colour = HDRScale(colour, 0.0);
#endif
    gl_FragColor = colour;
}
