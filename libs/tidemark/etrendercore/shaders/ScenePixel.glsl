#include "BridgeCommon.glsl"
#include "BridgeFog.glsl"
// vTexCoord = (u, v over the texture size, textured flag, opacity). Texels of 0
// are holes; a texel's channels are scaled by the colour's.
uniform sampler2D uTexture;
varying vec4 vColour;
varying vec4 vTexCoord;
varying float vDepth;

void main()
{
    vec3 colour = vColour.rgb / vColour.w;
    if (vTexCoord.z > 0.5) {
        vec4 texel = BridgeArgbTexel(texture2D(uTexture, vTexCoord.xy));
        if (texel.a < 0.5) {
            discard;
        }
        colour *= texel.rgb;
    }
    gl_FragColor = vec4(BridgeApplyFog(colour, vDepth), vTexCoord.w);
}
