// Library source 69: vertex functions of the model-geometry stages (the
// shadow stages append it; the other model-geometry vertex bodies include
// it). Written after the vertex inputs and, with ANIMATION_VERTEX, the
// bone array: three vectors per bone, the rows of its 3 x 4 transform.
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
    highp vec4 row0 = uBoneTransforms[index];
    highp vec4 row1 = uBoneTransforms[index + 1];
    highp vec4 row2 = uBoneTransforms[index + 2];
    return mat4(row0.x, row1.x, row2.x, 0.0,
                row0.y, row1.y, row2.y, 0.0,
                row0.z, row1.z, row2.z, 0.0,
                row0.w, row1.w, row2.w, 1.0);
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
