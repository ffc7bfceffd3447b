// Library source 49: the vertex stage of the shadow cascade index pass after
// the cascade-index functions. Each draw covers one cascade's volume
// (uModelMatrix places it, uViewProjMatrix projects it); uParams.x is the
// cascade's index and uParams.y 1 / the number of cascades. The index goes
// out packed the way UnpackShadowCascadeIndex reads it back:
// 1 - index / count.
attribute vec3 aVertexPosition;
uniform highp mat4 uModelMatrix;
uniform highp mat4 uViewProjMatrix;
uniform vec4 uParams;
flat out float vColor;

void main()
{
    vColor = 1.0 - uParams.x * uParams.y;
    gl_Position = uViewProjMatrix * (uModelMatrix * vec4(aVertexPosition, 1.0));
}
