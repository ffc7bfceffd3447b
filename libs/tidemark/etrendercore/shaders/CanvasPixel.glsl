#include "BridgeCommon.glsl"
// The canvas over the scene. Its texels carry the canvas alpha rule's
// opacity already (applied as the canvas goes up), so the stage only
// fetches: a software rasteriser copies such a stage's texels directly.
uniform sampler2D uCanvas;
varying vec2 vTexCoord;

void main()
{
    gl_FragColor = BridgeArgbTexel(texture2D(uCanvas, vTexCoord));
}
