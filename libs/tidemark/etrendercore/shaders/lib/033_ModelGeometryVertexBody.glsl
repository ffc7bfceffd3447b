// Library source 33: the vertex body of lit model geometry (type 0). Position
// w holds label * 256 + bone; with ANIMATION_VERTEX the bone's transform
// follows the model matrix and the label's colour delta is added to the
// vertex colour. Recoloured models (ANIMATION_COLOUR_HSL or _RGB) start
// from the unwhitened colour. With GOURAUD_SHADING the sun's light is
// applied here, per vertex.
#include "069_ModelGeometryVertexFunctions.glsl"

void main()
{
    vec3 vertexPosition = aVertexPosition_BoneLabel.xyz;
    highp mat4 modelMatrix = uModelMatrix;
#if defined(ANIMATION_VERTEX)
    float label = floor(aVertexPosition_BoneLabel.w / 256.0);
    float bone = aVertexPosition_BoneLabel.w - label * 256.0;
    modelMatrix = uModelMatrix * GetBoneFromIndex(bone);
#endif
    highp vec4 worldPosition = modelMatrix * vec4(vertexPosition * uVertexScale, 1.0);
    vWorldPosition = worldPosition.xyz;
    vNormal = TransformDirection(modelMatrix, aVertexNormal_BatchFlags.xyz);
#if defined(NORMAL_MAP)
    vTangent = vec4(TransformDirection(modelMatrix, aVertexTangent.xyz), aVertexTangent.w);
#endif
#if defined(POINT_LIGHTING) && defined(POINT_LIGHTING_VERTEX_DATA)
    // The light-index texel of the vertex's tile, and the map's level.
    vTilePosition = vec3(aMaterialSettingsSlotXY_TilePositionXZ.zw, aVertexColourUnwhitenedRGB_TilePositionLevel.w);
#endif
#if defined(VERTEX_COLOUR)
    vec4 albedo = aVertexColour;
#if defined(ANIMATION_COLOUR_HSL) || defined(ANIMATION_COLOUR_RGB)
    albedo.rgb = aVertexColourUnwhitenedRGB_TilePositionLevel.rgb;
#endif
#if defined(ANIMATION_VERTEX)
    albedo = clamp(albedo + uLabelDeltas[int(label)], 0.0, 1.0);
#endif
#if defined(GAMMA_CORRECT_INPUTS)
    albedo.rgb = GammaToLinear(albedo.rgb);
#endif
#if defined(DEBUG_VERTEX_BONE_COLOUR) && defined(ANIMATION_VERTEX)
    albedo.rgb = fract(vec3(bone) * vec3(0.31, 0.57, 0.83));
#endif
#if defined(GOURAUD_SHADING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    albedo.rgb *= uAmbientColour + uSunColour * max(dot(vNormal, uInvSunDirection), 0.0);
#endif
    albedo.a *= uFade;
    vVertexAlbedo = albedo;
#endif
#if defined(TEXTURE_ATLAS)
    vTextureUV = aTextureUV;
#endif
    vMaterialSettingsSlotXY_BatchFlags = vec3(floor(aMaterialSettingsSlotXY_TilePositionXZ.xy + 0.5),
                                              aVertexNormal_BatchFlags.w);
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    highp vec3 extinction = ScatteringExtinction(length(vWorldPosition - uCameraPosition));
    vScatteringExtinction = extinction;
    vScatteringInscatter = ScatteringInscatter(vWorldPosition, extinction);
#endif
#if defined(FOG_DISTANCE)
    vFogFactor = ComputeFogFactor(vWorldPosition);
#endif
    gl_Position = uViewProjMatrix * worldPosition;
#if defined(PUSH_TO_FARPLANE)
    gl_Position.z = gl_Position.w;
#endif
}
