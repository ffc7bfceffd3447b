// Library source 103 (mandatory): colour-space helpers. Inputs marked for
// gamma correction arrive gamma-encoded; lighting works in linear colour.
vec3 GammaToLinear(vec3 colour)
{
    return pow(max(colour, vec3(0.0)), vec3(2.2));
}

vec3 LinearToGamma(vec3 colour)
{
    return pow(max(colour, vec3(0.0)), vec3(1.0 / 2.2));
}

float Luminance(vec3 colour)
{
    return dot(colour, vec3(0.2126, 0.7152, 0.0722));
}

// Hue, saturation and lightness, each 0 to 1, to RGB.
vec3 HSLToRGB(vec3 hsl)
{
    vec3 hue = clamp(abs(mod(hsl.x * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    float chroma = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
    return (hue - 0.5) * chroma + hsl.z;
}
