// Library source 77: the refraction uniforms (REFRACTION): the scene colour
// behind the surface, and uRefractionParams = (1 / target width,
// 1 / target height, normal shift in screen units, strength).
uniform sampler2D uRefractionMap;
uniform highp vec4 uRefractionParams;
