// Library source 52: the user clip plane (CLIP_PLANE), in both stages.
// uClipPlane holds the plane as (normal, distance) in world space: a point
// is kept where its signed distance is zero or more. A stage may append
// this source more than once; the guard keeps one declaration.
#ifndef CLIP_PLANE_DECLARED
#define CLIP_PLANE_DECLARED
uniform highp vec4 uClipPlane;

highp float ClipPlaneDistance(highp vec3 worldPosition)
{
    return dot(vec4(worldPosition, 1.0), uClipPlane);
}
#endif
