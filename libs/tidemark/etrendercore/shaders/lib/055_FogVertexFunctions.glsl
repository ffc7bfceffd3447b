// Library source 55: distance fog, vertex stages (FOG_DISTANCE). Written
// after the fog uniforms (source 56) and the ViewTransforms block. The fog
// amount grows linearly from the start distance to the end distance and is
// capped at the greatest density:
// uFogParams = (start, 1 / (end - start), greatest density 0 to 1, unused).
mediump float ComputeFogFactor(highp vec3 worldPosition)
{
    highp float distanceToCamera = length(worldPosition - uCameraPosition);
    return clamp((distanceToCamera - uFogParams.x) * uFogParams.y, 0.0, 1.0) * clamp(uFogParams.z, 0.0, 1.0);
}
