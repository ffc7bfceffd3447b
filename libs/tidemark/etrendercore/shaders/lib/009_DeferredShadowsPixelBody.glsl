// Library source 9: the declarations and body of the deferred shadow pass's
// pixel stage, after the ViewTransforms block and, with SUNLIGHT_SHADOWS,
// the sunlight shadow block and functions. The scene's depth at the pixel
// (uDepthTexture, window depth in [0, 1] of uProjectionMatrix) gives the
// point's view-space position along the view ray through the pixel (scaled
// to a view depth of 1); the inverse of the rigid view
// matrix takes it to the world, where the cascaded sunlight shadow is
// looked up. The pass writes the light that reaches the point (1.0 lit,
// 0.0 in shadow) to every channel; with DEBUG_SUNLIGHT_SHADOW_CASCADE the
// cascade tints it. See source 23 for VIEWPORTLOOKUPSCALE and MSAA.
in vec2 vTextureUV;
#if defined(VIEWPORTLOOKUPSCALE)
uniform vec4 uViewportLookupScale;
#define SHADOW_LOOKUP_UV(uv) ((uv) * uViewportLookupScale.xy)
#define SHADOW_LOOKUP_SIZE (uViewportLookupScale.zw)
#else
uniform highp vec2 uTexelSize;
#define SHADOW_LOOKUP_UV(uv) (uv)
#define SHADOW_LOOKUP_SIZE (1.0 / uTexelSize)
#endif
#if defined(MSAA)
uniform highp SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;
#define SampleSceneDepth(uv) texture2DMultisample(uDepthTexture, SHADOW_LOOKUP_UV(uv), SHADOW_LOOKUP_SIZE).r
#else
uniform highp sampler2D uDepthTexture;
#define SampleSceneDepth(uv) texture2D(uDepthTexture, SHADOW_LOOKUP_UV(uv)).r
#endif

void main()
{
    highp float ndcDepth = SampleSceneDepth(vTextureUV) * 2.0 - 1.0;
    // View-space z of the window depth (negative in front of the camera).
    highp float viewZ = -uProjectionMatrix[3][2] / (ndcDepth + uProjectionMatrix[2][2]);
    highp float viewDepth = -viewZ;
    highp vec2 ndc = vTextureUV * 2.0 - 1.0;
    highp vec3 viewRay = vec3((ndc.x + uProjectionMatrix[2][0]) / uProjectionMatrix[0][0],
                              (ndc.y + uProjectionMatrix[2][1]) / uProjectionMatrix[1][1], -1.0);
    highp vec3 viewPosition = viewRay * viewDepth;
    highp vec3 offset = viewPosition - uViewMatrix[3].xyz;
    highp vec3 worldPosition = vec3(dot(uViewMatrix[0].xyz, offset), dot(uViewMatrix[1].xyz, offset),
                                    dot(uViewMatrix[2].xyz, offset));
    vec4 colour = vec4(1.0);
#if defined(SUNLIGHT_SHADOWS)
    colour = vec4(GetSunlightShadowAttenuation(worldPosition, viewDepth));
#if defined(DEBUG_SUNLIGHT_SHADOW_CASCADE)
    float cascade = GetSunlightShadowCascade(viewDepth);
    colour.rgb *= HSLToRGB(vec3(cascade / float(MAX_ATLAS_CASCADES), 1.0, 0.5));
#endif
#endif
    gl_FragColor = colour;
}
