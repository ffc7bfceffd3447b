// Library source 47: the pixel stage of screen pass 19 after its opening
// (high float and sampler precision): a copy of uColorTexture (its first
// sample when it is multisampled) scaled by uExposure.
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
uniform float uExposure;
#if defined(MSAA)
uniform SAMPLER_2D_AUTO_MULTISAMPLE uColorTexture;
#define SampleScreen(uv) texture2DMultisample(uColorTexture, SCREEN_LOOKUP_UV(uv), SCREEN_LOOKUP_SIZE)
#else
uniform sampler2D uColorTexture;
#define SampleScreen(uv) texture2D(uColorTexture, SCREEN_LOOKUP_UV(uv))
#endif

void main()
{
    vec4 colour = SampleScreen(vTextureUV);
    gl_FragColor = vec4(colour.rgb * uExposure, colour.a);
}
