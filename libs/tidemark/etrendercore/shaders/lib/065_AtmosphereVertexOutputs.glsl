// Library source 65: the atmosphere outputs of vertex stages (fog, and
// light scattering with sunlight), read by pixel stages through source 62.
#if defined(FOG_DISTANCE)
out mediump float vFogFactor;
#endif
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
out mediump vec3 vScatteringInscatter;
out mediump vec3 vScatteringExtinction;
#endif
