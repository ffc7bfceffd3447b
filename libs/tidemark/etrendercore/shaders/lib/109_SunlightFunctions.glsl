// Library source 109: direct sunlight, in pixel stages with the "Sunlight"
// block. uInvSunDirection points towards the sun.
float SunlightDiffuse(vec3 normal)
{
    return max(dot(normal, uInvSunDirection), 0.0);
}

// Blinn-Phong highlight; `shininess` is the exponent.
float SunlightSpecular(vec3 normal, vec3 toCamera, float shininess)
{
    vec3 halfVector = normalize(uInvSunDirection + toCamera);
    return pow(max(dot(normal, halfVector), 0.0), max(shininess, 1.0));
}

// Ambient plus the sun's diffuse light, the sun's share scaled by `shadow`
// (1 lit, 0 in shadow).
vec3 EvaluateSunlightDiffuse(vec3 normal, float shadow)
{
    return uAmbientColour + uSunColour * (SunlightDiffuse(normal) * shadow);
}
