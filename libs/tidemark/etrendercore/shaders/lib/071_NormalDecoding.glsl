// Library source 71 (mandatory): normals and tangent frames. Compressed
// normal maps keep x and y; z is rebuilt as the positive root.
vec3 UnpackNormal(vec3 packedValue)
{
    return normalize(packedValue * 2.0 - 1.0);
}

vec3 DecodeCompressedNormal(vec2 packedValue)
{
    vec2 xy = packedValue * 2.0 - 1.0;
    return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
}

// Tangent space to the normal's space; the tangent's w gives the
// handedness of the bitangent.
mat3 TangentFrame(vec3 normal, vec4 tangent)
{
    vec3 bitangent = cross(normal, tangent.xyz) * (tangent.w < 0.0 ? -1.0 : 1.0);
    return mat3(tangent.xyz, bitangent, normal);
}
