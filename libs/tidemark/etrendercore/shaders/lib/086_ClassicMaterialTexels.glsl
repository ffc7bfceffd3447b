// Library source 86: the texels of a classic material from a texture atlas
// (TEXTURE_ATLAS), in pixel stages. Written after the atlas uniforms, the
// atlas lookup (source 83, with getTextureSettings) and
// "uniform highp float uTextureAnimationTime;".
//
// A classic material's slot: texture 1 (textureMeta1) holds the albedo and
// alpha; texture 2 (textureMeta2) the normal map, with the specular
// strength in alpha. Texel (0, 1) of the slot holds the texture scroll
// speed (x and y, 0.5 for none; one texture per second at 0 or 1).
// Source 87 gives the same functions for KS7 materials.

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
#if defined(GAMMA_CORRECT_INPUTS)
    texel.rgb = GammaToLinear(texel.rgb);
#endif
    return texel;
}

vec4 GetMaterialNormalTexel(vec2 uv, vec2 slotXY)
{
    TextureSettings settings;
    getTextureSettings(slotXY, settings);
    vec4 texel = vec4(0.5, 0.5, 1.0, 0.0);
    if (settings.textureMeta2.z > 0.0) {
        getTexel(GetMaterialUV(uv, slotXY), settings.textureMeta2, uAtlasMeta, settings.wrapping, uTextureAtlas, texel);
    }
    return texel;
}

// The tangent-space normal of a normal-map texel.
vec3 DecodeMaterialNormal(vec4 texel)
{
#if defined(ETC_CHANNEL_SWIZZLE)
    // ETC normal maps keep x in alpha and y in green.
    texel = vec4(texel.a, texel.g, texel.b, texel.r);
#endif
#if defined(COMPRESSED_NORMALS)
    return DecodeCompressedNormal(texel.xy);
#else
    return UnpackNormal(texel.xyz);
#endif
}

// x specular strength, y specular exponent, z emissive mask, w metalness.
vec4 GetMaterialSurface(vec4 normalTexel)
{
    return vec4(normalTexel.a, 32.0, 0.0, 0.0);
}
