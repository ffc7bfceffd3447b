// Library source 46: the particle shadow vertex body
// (ShaderType::PARTICLE_SHADOW). Written after the particle attributes, the
// ViewTransforms block (the sun's view for the shadow map) and the
// varyings vVertexAlbedo, vTextureUV and vMaterialSettingsSlotXY. The quad
// faces the sun as the lit particle's faces the camera (source 43).
void main()
{
    vec2 corner = (aParticleUV - 0.5) * aParticleSize;
    float c = cos(aMaterialSettingsSlotXY_Rotation.z);
    float s = sin(aMaterialSettingsSlotXY_Rotation.z);
    corner = mat2(c, s, -s, c) * corner;
    highp vec3 right = vec3(uViewMatrix[0][0], uViewMatrix[1][0], uViewMatrix[2][0]);
    highp vec3 up = vec3(uViewMatrix[0][1], uViewMatrix[1][1], uViewMatrix[2][1]);
    highp vec3 worldPosition = aVertexPosition + right * corner.x + up * corner.y;

    gl_Position = uViewProjMatrix * vec4(worldPosition, 1.0);
    vVertexAlbedo = aVertexColour;
    vTextureUV = aParticleUV;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_Rotation.xy;
}
