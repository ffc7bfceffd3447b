// Library source 48: the whole vertex stage of the full-screen passes
// (screen blur and screen passes 18 and 19). The quad's positions are
// already in clip space; the texture coordinate goes through unchanged.
attribute vec3 aVertexPosition;
attribute vec2 aTextureUV;
out vec2 vTextureUV;

void main()
{
    vTextureUV = aTextureUV;
    gl_Position = vec4(aVertexPosition.xy, 0.0, 1.0);
}
