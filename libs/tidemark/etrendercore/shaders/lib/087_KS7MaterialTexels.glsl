// Library source 87: the texels of a KS7 material from a texture atlas
// (TEXTURE_ATLAS with KS7_MATERIAL), in pixel stages; the same functions as
// source 86, for KS7's layout. Written after the atlas uniforms, the atlas
// lookup (source 83) and "uniform highp float uTextureAnimationTime;".
//
// A KS7 material's slot: texture 1 (textureMeta1) holds the albedo and
// alpha; texture 2 (textureMeta2) the normal's x and y (z rebuilt), the
// roughness in blue and the metalness in alpha; texture 3 (textureMeta3)
// the emissive mask in red. Texel (0, 1) holds the scroll speed as in
// source 86.

highp vec2 GetMaterialUV(vec2 uv, vec2 slotXY)
{
    vec4 scroll = texture2D(uTextureAtlasSettings, MaterialSettingsTexelUV(slotXY, 0.0, 1.0));
    return uv + (scroll.xy * 2.0 - 1.0) * uTextureAnimationTime;
}

vec4 GetMaterialAlbedo(vec2 uv, vec2 slotXY)
{
    TextureSettings settings;
    getTextureSettings(slotXY, settings);
    vec4 texel = vec4(1.0);
    getTexel(GetMaterialUV(uv, slotXY), settings.textureMeta1, uAtlasMeta, settings.wrapping, uTextureAtlas, texel);
    // KS7 albedo is always stored gamma-encoded.
    texel.rgb = GammaToLinear(texel.rgb);
    return texel;
}

vec4 GetMaterialNormalTexel(vec2 uv, vec2 slotXY)
{
    TextureSettings settings;
    getTextureSettings(slotXY, settings);
    // No texture 2: a flat normal, fully rough, not metallic.
    vec4 texel = vec4(0.5, 0.5, 1.0, 0.0);
    if (settings.textureMeta2.z > 0.0) {
        getTexel(GetMaterialUV(uv, slotXY), settings.textureMeta2, uAtlasMeta, settings.wrapping, uTextureAtlas, texel);
    }
    return texel;
}

float GetMaterialEmissive(vec2 uv, vec2 slotXY)
{
    TextureSettings settings;
    getTextureSettings(slotXY, settings);
    vec4 texel = vec4(0.0);
    if (settings.textureMeta3.z > 0.0) {
        getTexel(GetMaterialUV(uv, slotXY), settings.textureMeta3, uAtlasMeta, settings.wrapping, uTextureAtlas, texel);
    }
    return texel.r;
}

vec3 DecodeMaterialNormal(vec4 texel)
{
    return DecodeCompressedNormal(texel.xy);
}

// x specular strength, y specular exponent, z emissive mask (filled by the
// caller from GetMaterialEmissive), w metalness.
vec4 GetMaterialSurface(vec4 normalTexel)
{
    float smoothness = 1.0 - normalTexel.b;
    return vec4(smoothness, mix(2.0, 256.0, smoothness * smoothness), 0.0, normalTexel.a);
}
