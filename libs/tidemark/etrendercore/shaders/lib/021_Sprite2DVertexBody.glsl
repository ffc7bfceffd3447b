// Library source 21: the body of the 2D sprite vertex stage (sprite 2D
// type). Written after the attributes, uProjectionMatrix and the varyings
// its generator declares under VERTEX_COLOUR and DIFFUSE_MAP. Sprites lie
// in screen space: the 2D position is placed at z = 1 with w = 1 before
// projection. The atlas rectangle (minimum, extents) is the same for the
// whole sprite, so it travels flat.
void main()
{
#if defined(VERTEX_COLOUR)
    vColour = aVertexColour;
#endif
#if defined(DIFFUSE_MAP)
    vTextureUV2D = aTextureUV;
    vTextureUVAtlasMin_Extents = vec4(aTextureUVAtlasMin, aTextureUVAtlasExtents);
#endif
    gl_Position = uProjectionMatrix * vec4(aVertexPosition2D, 1.0, 1.0);
}
