// Library source 69: vertex functions of the model-geometry stages (the
// shadow stages append it; the other model-geometry vertex bodies include
// it). Written after the vertex inputs and, with ANIMATION_VERTEX, the
// bone array: three vectors per bone holding its twelve floats in order, the
// x, y and z axis rows and then the translation row of a row-vector
// transform (p maps to p.x row0 + p.y row1 + p.z row2 + row3).
//
// The out parameters below need `out` back from the GLSL ES 1.00 varying
// mapping; it is mapped again at the end.
#ifdef out
#undef out
#define MODEL_GEOMETRY_OUT_WAS_MAPPED
#endif

#if defined(ANIMATION_VERTEX)
highp mat4 GetBoneFromIndex(float bone)
{
    int index = int(bone) * 3;
    highp vec4 a = uBoneTransforms[index];
    highp vec4 b = uBoneTransforms[index + 1];
    highp vec4 c = uBoneTransforms[index + 2];
    // Columns: the images of the x, y and z axes, then the translation.
    return mat4(a.x, a.y, a.z, 0.0,
                a.w, b.x, b.y, 0.0,
                b.z, b.w, c.x, 0.0,
                c.y, c.z, c.w, 1.0);
}
#endif

// A direction through the upper 3 x 3 part of a transform, normalised (a
// zero direction stays zero).
vec3 TransformDirection(highp mat4 transform, vec3 direction)
{
    vec3 result = transform[0].xyz * direction.x + transform[1].xyz * direction.y + transform[2].xyz * direction.z;
    return result * inversesqrt(max(dot(result, result), 1.0e-8));
}

#if defined(TEXTURE_ATLAS)
// The texture coordinate and the material-settings slot of a vertex for
// the atlas lookup of the pixel stage.
void AssignTextureAtlasVaryings(out vec2 textureUV, out vec2 materialSettingsSlotXY, vec2 vertexUV, vec2 vertexSlotXY)
{
    textureUV = vertexUV;
    materialSettingsSlotXY = floor(vertexSlotXY + 0.5);
}
#endif

#ifdef MODEL_GEOMETRY_OUT_WAS_MAPPED
#undef MODEL_GEOMETRY_OUT_WAS_MAPPED
#define out varying
#endif
