// Library source 24: the pixel stage of screen pass 18 after its opening
// (high float and sampler precision): the scene depth turned into a linear
// view distance, packed into two channels of a colour target. uDepthTexture
// holds window depths in [0, 1]; uZBufferParams = (near, far, unused,
// unused) of the perspective projection that wrote them. The distance is
// written as a share of the far distance.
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
uniform highp vec4 uZBufferParams;
#if defined(MSAA)
uniform highp SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;
#define SampleDepth(uv) texture2DMultisample(uDepthTexture, SCREEN_LOOKUP_UV(uv), SCREEN_LOOKUP_SIZE)
#else
uniform highp sampler2D uDepthTexture;
#define SampleDepth(uv) texture2D(uDepthTexture, SCREEN_LOOKUP_UV(uv))
#endif

void main()
{
    highp float depth = SampleDepth(vTextureUV).r;
    highp float near = max(uZBufferParams.x, 0.0001);
    highp float far = max(uZBufferParams.y, near + 0.0001);
    highp float ndcDepth = depth * 2.0 - 1.0;
    highp float viewDistance = 2.0 * near * far / (far + near - ndcDepth * (far - near));
    highp float share = clamp(viewDistance / far, 0.0, 0.999999);
    gl_FragColor = vec4(PackFloatToVec2(share), 0.0, 1.0);
}
