// Library source 37: the vertex body of the model-geometry depth stage
// (type 2); the highlight stage (source 35) is this body with
// MODEL_GEOMETRY_HIGHLIGHT_VS, pushing each vertex out along its normal by
// uHighlightScale. Position w holds label * 256 + bone.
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
    vec3 worldNormal = TransformDirection(modelMatrix, aVertexNormal_BatchFlags.xyz);
#if defined(MODEL_GEOMETRY_HIGHLIGHT_VS)
    worldPosition.xyz += worldNormal * uHighlightScale;
#endif
    vWorldPosition = worldPosition.xyz;
    vNormal = worldNormal;
#if defined(NORMAL_MAP)
    vTangent = vec4(TransformDirection(modelMatrix, aVertexTangent.xyz), aVertexTangent.w);
#endif
#if defined(VERTEX_COLOUR) && defined(ALPHA_ENABLED)
    vVertexAlbedo = aVertexColour;
#endif
#if defined(TEXTURE_ATLAS) && (defined(ALPHA_ENABLED) || defined(NORMAL_MAP))
    vTextureUV = aTextureUV;
#endif
    vMaterialSettingsSlotXY_BatchFlags = vec3(floor(aMaterialSettingsSlotXY_TilePositionXZ.xy + 0.5),
                                              aVertexNormal_BatchFlags.w);
    gl_Position = uViewProjMatrix * worldPosition;
#if defined(PUSH_TO_FARPLANE)
    gl_Position.z = gl_Position.w;
#endif
}
