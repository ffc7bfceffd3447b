#include "BridgeCommon.glsl"
// The canvas's alpha rule: a pixel of 0 is clear, a non-zero pixel whose
// alpha byte is 0 is opaque (palette colours carry no alpha), any other
// alpha byte is the pixel's opacity over the scene. Without branches: the
// rule runs for every pixel of the screen.
vec4 BridgeCanvasTexel(vec4 texel)
{
    vec4 argb = BridgeArgbTexel(texel);
    float palette = step(0.5 / 255.0, dot(argb.rgb, vec3(1.0))) * (1.0 - step(0.5 / 255.0, argb.a));
    argb.a = max(argb.a, palette);
    return argb;
}
