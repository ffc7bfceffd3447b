// Library source 83: reading a material's texture from a texture atlas.
// Written after the atlas uniforms (uAtlasMeta, uTextureAtlas,
// uTextureAtlasSettings) and the lookup defines: one of LOOKUP_MODE_CLAMP,
// LOOKUP_MODE_REPEAT and LOOKUP_MODE_DYNAMIC (the material's own wrap bits).
//
// uAtlasMeta: cells per side, cell size in texels, 1 / atlas resolution,
// highest mip level. textureMeta1 of a texture: its column and row in cells,
// its size in cells.
//
// The out parameters below need the in/out keywords back from the GLSL ES
// 1.00 varying mapping; the snippet that appends this source maps them
// again after it.
#ifdef in
#undef in
#endif
#ifdef out
#undef out
#endif

struct TextureSettings
{
    vec4 textureMeta1;
    vec4 textureMeta2;
    vec4 textureMeta3;
    float wrapping;
};

#if defined(TEXTURE_ATLAS)
// Texture 0's place, textures 1 and 2, and the wrap bits of the slot's
// settings block (texels (0, 0), (1, 0) and (2, 0)).
void getTextureSettings(vec2 slotXY, out TextureSettings settings)
{
    vec4 word0 = texture2D(uTextureAtlasSettings, MaterialSettingsTexelUV(slotXY, 0.0, 0.0)) * 255.0;
    vec4 word1 = texture2D(uTextureAtlasSettings, MaterialSettingsTexelUV(slotXY, 1.0, 0.0)) * 255.0;
    vec4 word2 = texture2D(uTextureAtlasSettings, MaterialSettingsTexelUV(slotXY, 2.0, 0.0)) * 255.0;
    word0 = floor(word0 + 0.5);
    word1 = floor(word1 + 0.5);
    word2 = floor(word2 + 0.5);
    settings.textureMeta1 = vec4(word0.xy, word2.x, 0.0);
    settings.textureMeta2 = vec4(word0.zw, word2.y, 0.0);
    settings.textureMeta3 = vec4(word1.xy, word2.z, 0.0);
    settings.wrapping = word2.w;
}
#endif

// The coordinate inside the texture, 0 to 1, after its wrap rule. Wrap
// bits: 1 repeat U, 2 repeat V, 4 clamp U, 8 clamp V.
vec2 AtlasWrapUV(vec2 uv, float wrapping)
{
#if defined(LOOKUP_MODE_REPEAT)
    return fract(uv);
#elif defined(LOOKUP_MODE_DYNAMIC)
    vec2 repeatUV = vec2(TestFloatBit(wrapping, 0.0), TestFloatBit(wrapping, 1.0));
    return mix(clamp(uv, 0.0, 1.0), fract(uv), repeatUV);
#else
    return clamp(uv, 0.0, 1.0);
#endif
}

void getTexel(vec2 uv, vec4 textureMeta1, vec4 atlasMeta, float wrapping, sampler2D atlas, out vec4 texel)
{
    float cellSize = atlasMeta.y;
    float textureSize = textureMeta1.z * cellSize;
    vec2 local = AtlasWrapUV(uv, wrapping);
    // Keep half a texel inside the texture so filtering never reads a
    // neighbour in the atlas.
    float halfTexel = 0.5 / max(textureSize, 1.0);
    local = clamp(local, vec2(halfTexel), vec2(1.0 - halfTexel));
    vec2 atlasUV = (textureMeta1.xy * cellSize + local * textureSize) * atlasMeta.z;
    texel = texture2D(atlas, atlasUV);
}
