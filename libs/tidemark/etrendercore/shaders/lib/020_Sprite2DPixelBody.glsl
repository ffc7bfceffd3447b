// Library source 20: the body of the 2D sprite pixel stage (sprite 2D
// type). Written after the varyings and the sampler its generator declares:
// vColour (VERTEX_COLOUR); vTextureUV2D, vTextureUVAtlasMin_Extents and
// uDiffuseMap (DIFFUSE_MAP). The texture coordinate runs over the sprite's
// sub-rectangle of the atlas: atlas minimum plus the coordinate, clamped to
// the sprite, times the rectangle's extents. Without GUI_MIPMAP the atlas is
// read at its top level, so neighbouring sprites never bleed in.
void main()
{
    vec4 colour = vec4(1.0);
#if defined(DIFFUSE_MAP)
    highp vec2 spriteUV = clamp(vTextureUV2D, 0.0, 1.0);
    highp vec2 atlasUV = vTextureUVAtlasMin_Extents.xy + spriteUV * vTextureUVAtlasMin_Extents.zw;
#if defined(GUI_MIPMAP)
    colour = texture2D(uDiffuseMap, atlasUV);
#else
    colour = texture2DLodCompat(uDiffuseMap, atlasUV, 0.0);
#endif
#endif
#if defined(VERTEX_COLOUR)
    colour *= vColour;
#endif
    gl_FragColor = colour;
}
