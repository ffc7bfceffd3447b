// Library source 97: the terrain depth pixel body for KS7 materials
// (ShaderType::TERRAIN_DEPTH with KS7_MATERIAL); as source 95, after the
// KS7 material texels (source 87), with the layers' smoothness in alpha.
#if defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
// As the lit terrain: an ordered 4 x 4 dissolve over the last tenth of the
// depth range.
void TerrainStippleFade()
{
    float fade = clamp((1.0 - gl_FragCoord.z) * 10.0, 0.0, 1.0);
    vec2 cell = mod(floor(gl_FragCoord.xy), 4.0);
    float threshold = (mod(cell.x * 3.0 + cell.y * 2.0, 4.0) * 4.0 + cell.y + 0.5) / 16.0;
    if (fade < threshold) {
        discard;
    }
}
#endif

#if defined(NORMAL_MAP) && defined(TEXTURE_ATLAS)
vec4 TerrainLayerNormalTexel(float slot, float scale, highp vec2 gridUV)
{
    return GetMaterialNormalTexel(gridUV * scale, MaterialSettingsSlotXY(slot));
}
#endif

void main()
{
#if defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
    TerrainStippleFade();
#endif
    vec3 normal = normalize(vNormal);
    float smoothness = 0.0;
#if defined(NORMAL_MAP) && defined(TEXTURE_ATLAS)
    highp vec2 gridUV = vWorldPosition.xz / max(uGridSize, 0.0001);
    vec4 texel0 = TerrainLayerNormalTexel(vMaterialSettingsSlots1D.x, vTextureScale.x, gridUV);
    vec4 texel1 = TerrainLayerNormalTexel(vMaterialSettingsSlots1D.y, vTextureScale.y, gridUV);
    vec4 texel2 = TerrainLayerNormalTexel(vMaterialSettingsSlots1D.z, vTextureScale.z, gridUV);
    vec3 tangentNormal = DecodeMaterialNormal(texel0) * vTextureWeight.x + DecodeMaterialNormal(texel1) * vTextureWeight.y
                       + DecodeMaterialNormal(texel2) * vTextureWeight.z;
    // Terrain textures run along world x and z.
    vec3 tangent = normalize(vec3(1.0, 0.0, 0.0) - normal * normal.x);
    vec3 bitangent = cross(tangent, normal);
    normal = normalize(tangent * tangentNormal.x + bitangent * tangentNormal.y + normal * tangentNormal.z);
    smoothness = (GetMaterialSurface(texel0) * vTextureWeight.x + GetMaterialSurface(texel1) * vTextureWeight.y
                + GetMaterialSurface(texel2) * vTextureWeight.z).x;
#endif
    // The view-space normal, for the screen-space passes that read it.
    vec3 viewNormal = normalize((uViewMatrix * vec4(normal, 0.0)).xyz);
    gl_FragColor = vec4(viewNormal * 0.5 + 0.5, smoothness);
}
