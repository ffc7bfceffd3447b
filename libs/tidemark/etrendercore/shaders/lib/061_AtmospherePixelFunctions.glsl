// Library source 61: applies the atmosphere a vertex stage computed to a
// lit colour, in pixel stages under LIGHT_SCATTERING or FOG_DISTANCE.
// Written after the atmosphere varyings (source 62) and, with scattering,
// after the scattering functions (source 63). Scattering first (the light
// lost and gained along the view ray), then fog towards uFogColour.
vec3 ApplyAtmosphere(vec3 colour)
{
    vec3 result = colour;
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    result = result * vScatteringExtinction + vScatteringInscatter;
#endif
#if defined(FOG_DISTANCE)
    result = mix(result, uFogColour.rgb, vFogFactor);
#endif
    return result;
}
