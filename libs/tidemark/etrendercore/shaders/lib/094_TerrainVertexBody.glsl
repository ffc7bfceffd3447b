// Library source 94: the body of the terrain vertex stage. Written after
// the terrain attributes, uModelMatrix, the ViewTransforms block, the
// lighting blocks and functions its defines ask for, uFade and the terrain
// varyings.
//
// Attributes: aVertexNormal_FogProportion.xyz the normal (w the fog share,
// read by the pixel stage's fog through the world position instead);
// aMaterialSettingsSlotXY_MaterialSettingsSlotXY2 the slot column and row of
// the first two materials, aMaterialSettingsSlotXY3 the third's;
// aTextureScale, aTextureWeight the three materials' texture scales and
// blend weights; aMaterialProperties the patch's per-vertex material
// properties. The slots go out as 16-bit slot values (column + row * 256),
// the form MaterialSettingsSlotXY reads back. uFade scales the albedo's
// alpha while the patch fades in.
void main()
{
    highp vec4 worldPosition = uModelMatrix * vec4(aVertexPosition, 1.0);
    gl_Position = uViewProjMatrix * worldPosition;
    highp float viewDepth = -(uViewMatrix * worldPosition).z;
    vWorldPos_ViewSpaceDepth = vec4(worldPosition.xyz, viewDepth);
    vec3 worldNormal = normalize((uModelMatrix * vec4(aVertexNormal_FogProportion.xyz, 0.0)).xyz);
    vec4 albedo = aVertexColour;
#if defined(GAMMA_CORRECT_INPUTS)
    albedo.rgb = GammaToLinear(albedo.rgb);
#endif
    albedo.a *= uFade;
    vVertexAlbedo = albedo;
#if defined(SUNLIGHT_DIRECT_LIGHTING) || defined(NORMAL_MAP) || defined(DEBUG_NORMALS)
    vWorldNormal = worldNormal;
#endif
#if defined(IRRADIANCE_LIGHTING) && !defined(NORMAL_MAP)
    vAmbientColour = EvaluateSHLighting2ndOrder(worldNormal, uIrradianceSHCoefs);
#endif
#if defined(TEXTURE_ATLAS)
    vMaterialSettingsSlots1D = vec4(
        aMaterialSettingsSlotXY_MaterialSettingsSlotXY2.x + aMaterialSettingsSlotXY_MaterialSettingsSlotXY2.y * 256.0,
        aMaterialSettingsSlotXY_MaterialSettingsSlotXY2.z + aMaterialSettingsSlotXY_MaterialSettingsSlotXY2.w * 256.0,
        aMaterialSettingsSlotXY3.x + aMaterialSettingsSlotXY3.y * 256.0, 0.0);
    vTextureScale = aTextureScale;
    vTextureWeight = aTextureWeight;
#endif
    vMaterialProperties = aMaterialProperties;
}
