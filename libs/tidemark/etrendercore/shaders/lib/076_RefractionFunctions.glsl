// Library source 76: refraction of what lies behind a transparent surface
// (REFRACTION), in pixel stages after its uniforms (source 77). The scene
// behind is read from uRefractionMap at the fragment's screen position,
// shifted along the view-space normal.
vec3 GetRefractionColour(vec3 viewNormal, highp vec2 fragmentPosition)
{
    highp vec2 uv = fragmentPosition * uRefractionParams.xy + viewNormal.xy * uRefractionParams.z;
    return texture2D(uRefractionMap, clamp(uv, 0.0, 1.0)).rgb;
}

// How much of the refracted scene shows through a surface of `alpha`.
float GetRefractionAmount(float alpha)
{
    return clamp((1.0 - alpha) * uRefractionParams.w, 0.0, 1.0);
}
