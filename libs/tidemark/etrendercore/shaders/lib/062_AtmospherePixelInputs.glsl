// Library source 62: the atmosphere inputs of pixel stages (LIGHT_SCATTERING
// or FOG_DISTANCE), matching the varyings of source 65: the fog amount and
// colour, and the scattering a vertex stage with sunlight computed.
#if defined(FOG_DISTANCE)
in mediump float vFogFactor;
uniform mediump vec4 uFogColour;
#endif
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
in mediump vec3 vScatteringInscatter;
in mediump vec3 vScatteringExtinction;
#endif
