// Library source 31: the billboard pixel body for KS7 materials
// (ShaderType::BILLBOARD with KS7_MATERIAL); as source 29, after the KS7
// material texels (source 87). The material's emissive mask raises the
// colour above the display range where HDR_SCALE lets it.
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
    colour = HDRScale(colour, GetMaterialEmissive(vTextureUV, vMaterialSettingsSlotXY));
#endif
    gl_FragColor = colour;
}
