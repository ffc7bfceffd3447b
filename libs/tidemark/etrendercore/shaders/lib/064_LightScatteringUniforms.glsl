// Library source 64: the light-scattering uniforms, in either stage (with
// the "Sunlight" block). The same uniforms in both stages of a program, so
// every precision is given. A stage may append this source more than once;
// the guard keeps one declaration.
#ifndef LIGHT_SCATTERING_UNIFORMS_DECLARED
#define LIGHT_SCATTERING_UNIFORMS_DECLARED
// x Rayleigh density, y Mie density, z Mie forward lobe (-1 to 1), w world
// distance scale.
uniform highp vec4 uScatteringParams;
uniform highp vec3 uScatteringRayleighColour;
uniform highp vec3 uScatteringMieColour;
#endif
