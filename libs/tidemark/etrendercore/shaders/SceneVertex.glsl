#include "BridgeCommon.glsl"
// The scene's triangles, projected on the CPU. aPosition holds the clip
// position (the screen position times w = the view depth, or w = 1 without
// depth); aColour the corner colour times w with w itself, so that the
// colour interpolates linearly on the screen, as the software rasteriser
// does, while texture coordinates stay perspective-correct.
attribute vec4 aPosition;
attribute vec4 aColour;
attribute vec4 aTexCoord;
varying vec4 vColour;
varying vec4 vTexCoord;
varying float vDepth;

void main()
{
    vColour = aColour;
    vTexCoord = aTexCoord;
    vDepth = aPosition.w;
    gl_Position = aPosition;
}
