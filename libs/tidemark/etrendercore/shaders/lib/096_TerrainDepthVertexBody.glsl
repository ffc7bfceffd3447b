// Library source 96: the terrain depth vertex body
// (ShaderType::TERRAIN_DEPTH). Written after the terrain attributes,
// uModelMatrix, the ViewTransforms block and the varyings vWorldPosition,
// vNormal and, with NORMAL_MAP and TEXTURE_ATLAS, the material slots,
// texture scales and blend weights (each slot as column + row * 256).
void main()
{
    highp vec4 worldPosition = uModelMatrix * vec4(aVertexPosition, 1.0);
    vWorldPosition = worldPosition.xyz;
    vNormal = normalize((uModelMatrix * vec4(aVertexNormal_FogProportion.xyz, 0.0)).xyz);
#if defined(NORMAL_MAP) && defined(TEXTURE_ATLAS)
    vec4 slots12 = aMaterialSettingsSlotXY_MaterialSettingsSlotXY2;
    vMaterialSettingsSlots1D = vec4(slots12.x + slots12.y * 256.0, slots12.z + slots12.w * 256.0,
                                    aMaterialSettingsSlotXY3.x + aMaterialSettingsSlotXY3.y * 256.0, 0.0);
    vTextureScale = aTextureScale;
    vTextureWeight = aTextureWeight;
#endif
    gl_Position = uViewProjMatrix * worldPosition;
}
