#include "CanvasAlpha.glsl"
uniform sampler2D uCanvas;
varying vec2 vTexCoord;

void main()
{
    gl_FragColor = BridgeCanvasTexel(texture2D(uCanvas, vTexCoord));
}
