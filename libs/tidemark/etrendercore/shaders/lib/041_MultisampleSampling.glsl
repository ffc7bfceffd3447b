// Library source 41 (mandatory): sampling of textures that are multisampled
// where the device reads multisample textures (GLSL ES 3.10 and later) and
// plain 2D textures everywhere else. SAMPLER_2D_AUTO_MULTISAMPLE is the
// sampler type to declare; texture2DMultisample(sampler, uv, size) reads
// the first sample at a texture coordinate, size being the texture's size
// in texels.
#if defined(MSAA_AVAILABLE) && defined(SHADER_TYPE_PIXEL) && __VERSION__ >= 310
#define SAMPLER_2D_AUTO_MULTISAMPLE sampler2DMS
vec4 texture2DMultisample(sampler2DMS multisampled, vec2 uv, vec2 size)
{
    return texelFetch(multisampled, ivec2(uv * size), 0);
}
#else
#define SAMPLER_2D_AUTO_MULTISAMPLE sampler2D
#define texture2DMultisample(samplerName, uv, size) texture2D(samplerName, uv)
#endif
