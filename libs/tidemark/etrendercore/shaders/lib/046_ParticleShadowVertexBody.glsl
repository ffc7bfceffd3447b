// Library source 46: the particle shadow vertex body
// (ShaderType::PARTICLE_SHADOW). Written after the particle attributes, the
// ViewTransforms block (the sun's view for the shadow map) and the
// varyings vVertexAlbedo, vTextureUV and vMaterialSettingsSlotXY. The quad
// faces the sun as the lit particle's faces the camera (source 43).
void main()
{
    // The corner's direction from the centre, in 256ths of a turn (the
    // particle's roll included), half the size pair away.
    float angle = aMaterialSettingsSlotXY_Rotation.z * (6.2831853 / 256.0);
    vec2 corner = vec2(cos(angle), sin(angle)) * aParticleSize * 0.5;
    highp vec3 right = vec3(uViewMatrix[0][0], uViewMatrix[1][0], uViewMatrix[2][0]);
    highp vec3 up = vec3(uViewMatrix[0][1], uViewMatrix[1][1], uViewMatrix[2][1]);
    highp vec3 worldPosition = aVertexPosition + right * corner.x + up * corner.y;

    gl_Position = uViewProjMatrix * vec4(worldPosition, 1.0);
    vVertexAlbedo = aVertexColour;
    vTextureUV = aParticleUV;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_Rotation.xy;
}
