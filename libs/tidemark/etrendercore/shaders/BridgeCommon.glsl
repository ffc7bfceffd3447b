// Shared by the bridge's programs: the canvas and texture pixels arrive as
// the client's ARGB words, which are the bytes B, G, R, A in memory.
vec4 BridgeArgbTexel(vec4 texel)
{
    return texel.bgra;
}
