// Stipple transparency of the model-geometry pixel bodies (included by
// sources 32, 34 and 36; no number of its own). A fragment is dropped when
// its visibility falls below the 4 x 4 ordered-dither threshold of its
// pixel, so partly visible geometry needs no blending:
// - STIPPLE_TRANSPARENCY_CLIP_NEAR fades geometry out within the first
//   uZBufferParams.x units past the near plane (uZBufferParams.x being the
//   near distance), STIPPLE_TRANSPARENCY_CLIP_FAR within the last tenth
//   before the far distance uZBufferParams.y;
// - STIPPLE_TRANSPARENCY_CUTOUT opens a circle around a screen position
//   (uStippleCutoutPosDepthVisibility: x, y in pixels, z window depth,
//   w strength 0 to 1) in front of that depth: visibility rises from the
//   least alpha (uStippleCutoutStartRangeAndMinAlpha.z) at the start
//   radius (x) over the range (y).
//
// Geometry pushed to the far plane has no cut-out: its stage declares no
// cut-out uniforms then.
#if defined(STIPPLE_TRANSPARENCY_CUTOUT) && !defined(PUSH_TO_FARPLANE)
#define MODEL_GEOMETRY_STIPPLE_CUTOUT
#endif
#if defined(STIPPLE_TRANSPARENCY_CLIP_NEAR) || defined(STIPPLE_TRANSPARENCY_CLIP_FAR) || defined(MODEL_GEOMETRY_STIPPLE_CUTOUT)
#define MODEL_GEOMETRY_STIPPLE

float StippleBayer2(vec2 cell)
{
    return mod(2.0 * cell.x + 3.0 * cell.y, 4.0);
}

float StippleThreshold()
{
    vec2 cell = mod(floor(gl_FragCoord.xy), 4.0);
    vec2 low = mod(cell, 2.0);
    vec2 high = floor(cell / 2.0);
    return (4.0 * StippleBayer2(low) + StippleBayer2(high) + 0.5) / 16.0;
}

float StippleVisibility(highp vec3 worldPosition)
{
    float visibility = 1.0;
    highp float distanceToCamera = length(worldPosition - uCameraPosition);
#if defined(STIPPLE_TRANSPARENCY_CLIP_NEAR)
    highp float nearFade = max(uZBufferParams.x, 0.0001);
    visibility *= clamp((distanceToCamera - uZBufferParams.x) / nearFade, 0.0, 1.0);
#endif
#if defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
    highp float farFade = max(uZBufferParams.y * 0.1, 0.0001);
    visibility *= clamp((uZBufferParams.y - distanceToCamera) / farFade, 0.0, 1.0);
#endif
#if defined(MODEL_GEOMETRY_STIPPLE_CUTOUT)
    if (gl_FragCoord.z < uStippleCutoutPosDepthVisibility.z) {
        highp float radius = length(gl_FragCoord.xy - uStippleCutoutPosDepthVisibility.xy);
        float opening = clamp((radius - uStippleCutoutStartRangeAndMinAlpha.x)
                              / max(uStippleCutoutStartRangeAndMinAlpha.y, 0.0001), 0.0, 1.0);
        float cutout = mix(uStippleCutoutStartRangeAndMinAlpha.z, 1.0, opening);
        visibility *= mix(1.0, cutout, clamp(uStippleCutoutPosDepthVisibility.w, 0.0, 1.0));
    }
#endif
    return visibility;
}
#endif
