// Library source 43: the lit particle vertex body (ShaderType::PARTICLE).
// Written after the particle attributes, the ViewTransforms block, the
// "Sunlight" block (SUNLIGHT_DIRECT_LIGHTING), the atmosphere sources and
// the particle varyings.
//
// Particles are in world space. A particle vertex is one corner of a quad
// that faces the camera: aVertexPosition is the particle's centre,
// aParticleUV the corner's texture coordinate (0 or 1 on each axis),
// aParticleSize the quad's diagonal pair (its side times the square root
// of 2), and aMaterialSettingsSlotXY_Rotation the material's settings slot
// and the corner's direction from the centre (z, in 256ths of a turn: 160,
// 224, 32 and 96 for an unturned particle, its roll added).
void main()
{
    // The corner's direction from the centre, in 256ths of a turn (the
    // particle's roll included), half the size pair away.
    float angle = aMaterialSettingsSlotXY_Rotation.z * (6.2831853 / 256.0);
    vec2 corner = vec2(cos(angle), sin(angle)) * aParticleSize * 0.5;
    highp vec3 right = vec3(uViewMatrix[0][0], uViewMatrix[1][0], uViewMatrix[2][0]);
    highp vec3 up = vec3(uViewMatrix[0][1], uViewMatrix[1][1], uViewMatrix[2][1]);
    highp vec3 worldPosition = aVertexPosition + right * corner.x + up * corner.y;
    highp vec4 viewPosition = uViewMatrix * vec4(worldPosition, 1.0);

    gl_Position = uProjectionMatrix * viewPosition;
    // w: the distance in front of the camera, for the shadow cascades.
    vWorldPosition = vec4(worldPosition, -viewPosition.z);
#if defined(SOFT_PARTICLES)
    vViewSpaceDepth = -viewPosition.z;
#endif

    vec4 albedo = aVertexColour;
#if defined(GAMMA_CORRECT_INPUTS)
    albedo.rgb = GammaToLinear(albedo.rgb);
#endif
    vVertexAlbedo = albedo;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_Rotation.xy;
    vTextureUV = aParticleUV;

#if defined(FOG_DISTANCE)
    vFogFactor = ComputeFogFactor(worldPosition);
#endif
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    vScatteringExtinction = ScatteringExtinction(length(worldPosition - uCameraPosition));
    vScatteringInscatter = ScatteringInscatter(worldPosition, vScatteringExtinction);
#endif
}
