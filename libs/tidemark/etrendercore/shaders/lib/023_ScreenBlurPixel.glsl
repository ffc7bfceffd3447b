// Library source 23: the pixel stage of the screen blur after its opening:
// a nine-tap Gaussian blur of uColorTexture along x, or along y with
// BLUR_VERTICAL, one texel (uTexelSize) apart.
// Screen lookups: with VIEWPORTLOOKUPSCALE the viewport covers only part of
// the source target, uViewportLookupScale.xy scaling the quad's coordinate
// to it and .zw being the target's size in texels; otherwise the quad
// covers the whole target of uTexelSize texels. With MSAA the source may be
// a multisample texture (its first sample is read).
in vec2 vTextureUV;
uniform highp vec2 uTexelSize;
#if defined(VIEWPORTLOOKUPSCALE)
uniform vec4 uViewportLookupScale;
#define SCREEN_LOOKUP_UV(uv) ((uv) * uViewportLookupScale.xy)
#define SCREEN_LOOKUP_SIZE (uViewportLookupScale.zw)
#else
#define SCREEN_LOOKUP_UV(uv) (uv)
#define SCREEN_LOOKUP_SIZE (1.0 / uTexelSize)
#endif
#if defined(MSAA)
uniform SAMPLER_2D_AUTO_MULTISAMPLE uColorTexture;
#define SampleScreen(uv) texture2DMultisample(uColorTexture, SCREEN_LOOKUP_UV(uv), SCREEN_LOOKUP_SIZE)
#else
uniform sampler2D uColorTexture;
#define SampleScreen(uv) texture2D(uColorTexture, SCREEN_LOOKUP_UV(uv))
#endif

void main()
{
#if defined(BLUR_VERTICAL)
    highp vec2 stepUV = vec2(0.0, uTexelSize.y);
#else
    highp vec2 stepUV = vec2(uTexelSize.x, 0.0);
#endif
    vec4 colour = SampleScreen(vTextureUV) * 0.2270270270;
    colour += (SampleScreen(vTextureUV + stepUV) + SampleScreen(vTextureUV - stepUV)) * 0.1945945946;
    colour += (SampleScreen(vTextureUV + 2.0 * stepUV) + SampleScreen(vTextureUV - 2.0 * stepUV)) * 0.1216216216;
    colour += (SampleScreen(vTextureUV + 3.0 * stepUV) + SampleScreen(vTextureUV - 3.0 * stepUV)) * 0.0540540541;
    colour += (SampleScreen(vTextureUV + 4.0 * stepUV) + SampleScreen(vTextureUV - 4.0 * stepUV)) * 0.0162162162;
    gl_FragColor = colour;
}
