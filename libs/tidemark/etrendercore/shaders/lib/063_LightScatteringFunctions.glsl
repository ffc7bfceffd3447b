// Library source 63: atmospheric light scattering of sunlight along the view
// ray (LIGHT_SCATTERING), in either stage. Written after the "Sunlight"
// block, the ViewTransforms block and the scattering uniforms (source 64).
// A single-scattering model with constant density: Rayleigh scattering
// (colour uScatteringRayleighColour, density uScatteringParams.x) and Mie
// scattering (uScatteringMieColour, density uScatteringParams.y, forward
// lobe uScatteringParams.z); uScatteringParams.w scales world distance.
highp vec3 ScatteringDensity()
{
    return uScatteringRayleighColour * uScatteringParams.x + uScatteringMieColour * uScatteringParams.y;
}

// The share of light that survives `distanceToCamera` units of air.
highp vec3 ScatteringExtinction(highp float distanceToCamera)
{
    return exp(-ScatteringDensity() * (distanceToCamera * uScatteringParams.w));
}

float ScatteringRayleighPhase(float cosTheta)
{
    return 3.0 / (16.0 * PI) * (1.0 + cosTheta * cosTheta);
}

float ScatteringMiePhase(float cosTheta)
{
    float g = clamp(uScatteringParams.z, -0.99, 0.99);
    float g2 = g * g;
    return (1.0 - g2) / (4.0 * PI * pow(max(1.0 + g2 - 2.0 * g * cosTheta, 0.0001), 1.5));
}

// Sunlight scattered towards the camera along the ray to `worldPosition`,
// given the ray's extinction.
highp vec3 ScatteringInscatter(highp vec3 worldPosition, highp vec3 extinction)
{
    highp vec3 ray = worldPosition - uCameraPosition;
    highp vec3 direction = ray * inversesqrt(max(dot(ray, ray), 0.0001));
    float cosTheta = dot(direction, uInvSunDirection);
    highp vec3 scattering = uScatteringRayleighColour * (uScatteringParams.x * ScatteringRayleighPhase(cosTheta))
                          + uScatteringMieColour * (uScatteringParams.y * ScatteringMiePhase(cosTheta));
    return uSunColour * scattering / max(ScatteringDensity(), vec3(0.0001)) * (vec3(1.0) - extinction);
}
