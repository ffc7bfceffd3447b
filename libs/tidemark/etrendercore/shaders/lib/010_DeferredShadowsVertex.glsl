// Library source 10: the whole vertex stage of the deferred shadow pass. The
// full-screen quad's positions are in clip space and its texture
// coordinates run from (0, 0) at the bottom left to (1, 1) at the top right.
attribute vec3 aVertexPosition;
attribute vec2 aTextureUV;
out vec2 vTextureUV;

void main()
{
    vTextureUV = aTextureUV;
    gl_Position = vec4(aVertexPosition.xy, 0.0, 1.0);
}
