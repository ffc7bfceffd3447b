// Library source 93: the lit terrain pixel body for classic materials
// (ShaderType::TERRAIN). Written after the terrain pixel stage's
// uniforms, varyings, atlas lookup, shadow and point-light functions,
// atmosphere functions, "HDRScale", the spherical-harmonic lighting and,
// with TEXTURE_ATLAS, the classic material texels (source 86).
//
// Up to three atlas materials are blended by the vertex's weights
// (vMaterialSettingsSlots1D: each slot as column + row * 256). Terrain
// computes its fog and light scattering per pixel from the world position:
// the stage declares the values source 61 reads as globals, and this body
// fills them before applying the atmosphere. vMaterialProperties: x
// specular strength, y specular exponent.
#if (defined(SUNLIGHT_SHADOWS) && defined(DEFERRED_SHADOWS)) || defined(SSAO)
// uViewportLookupScale.xy: 1 / the target's size in pixels, for the
// screen-space shadow buffer and ambient occlusion.
uniform highp vec4 uViewportLookupScale;
#endif

#if defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
// Terrain dissolves in an ordered 4 x 4 pattern over the last tenth of the
// depth range, so it meets the far plane without a hard edge.
void TerrainStippleFade()
{
    float fade = clamp((1.0 - gl_FragCoord.z) * 10.0, 0.0, 1.0);
    vec2 cell = mod(floor(gl_FragCoord.xy), 4.0);
    float threshold = (mod(cell.x * 3.0 + cell.y * 2.0, 4.0) * 4.0 + cell.y + 0.5) / 16.0;
    if (fade < threshold) {
        discard;
    }
}
#endif

#if defined(TEXTURE_ATLAS)
// One of the patch's three materials: its slot (column + row * 256), the
// texture scale and the world position in terrain grid units.
vec4 TerrainLayerAlbedo(float slot, float scale, highp vec2 gridUV)
{
    return GetMaterialAlbedo(gridUV * scale, MaterialSettingsSlotXY(slot));
}

vec4 TerrainLayerNormalTexel(float slot, float scale, highp vec2 gridUV)
{
    return GetMaterialNormalTexel(gridUV * scale, MaterialSettingsSlotXY(slot));
}
#endif

void main()
{
    highp vec3 worldPosition = vWorldPos_ViewSpaceDepth.xyz;
    highp float viewDepth = vWorldPos_ViewSpaceDepth.w;
#if defined(CLIP_PLANE)
    if (ClipPlaneDistance(worldPosition) < 0.0) {
        discard;
    }
#endif
#if defined(STIPPLE_TRANSPARENCY_CLIP_FAR)
    TerrainStippleFade();
#endif

    vec4 albedo = vVertexAlbedo;
    vec3 normal = normalize(vWorldNormal);
    // x specular strength, y specular exponent, z emissive mask, w metalness.
    vec4 surface = vec4(vMaterialProperties.x, max(vMaterialProperties.y, 1.0), 0.0, 0.0);

#if defined(TEXTURE_ATLAS)
    highp vec2 gridUV = worldPosition.xz / max(uGridSize, 0.0001);
    vec4 layers = TerrainLayerAlbedo(vMaterialSettingsSlots1D.x, vTextureScale.x, gridUV) * vTextureWeight.x
                + TerrainLayerAlbedo(vMaterialSettingsSlots1D.y, vTextureScale.y, gridUV) * vTextureWeight.y
                + TerrainLayerAlbedo(vMaterialSettingsSlots1D.z, vTextureScale.z, gridUV) * vTextureWeight.z;
    albedo *= layers;
#if defined(NORMAL_MAP)
    vec4 texel0 = TerrainLayerNormalTexel(vMaterialSettingsSlots1D.x, vTextureScale.x, gridUV);
    vec4 texel1 = TerrainLayerNormalTexel(vMaterialSettingsSlots1D.y, vTextureScale.y, gridUV);
    vec4 texel2 = TerrainLayerNormalTexel(vMaterialSettingsSlots1D.z, vTextureScale.z, gridUV);
    vec3 tangentNormal = DecodeMaterialNormal(texel0) * vTextureWeight.x + DecodeMaterialNormal(texel1) * vTextureWeight.y
                       + DecodeMaterialNormal(texel2) * vTextureWeight.z;
    // Terrain textures run along world x and z.
    vec3 tangent = normalize(vec3(1.0, 0.0, 0.0) - normal * normal.x);
    vec3 bitangent = cross(tangent, normal);
    normal = normalize(tangent * tangentNormal.x + bitangent * tangentNormal.y + normal * tangentNormal.z);
#endif
#endif

    float shadow = 1.0;
#if defined(SUNLIGHT_SHADOWS)
#if defined(DEFERRED_SHADOWS)
    shadow = texture2D(uShadowBuffer, gl_FragCoord.xy * uViewportLookupScale.xy).r;
#else
    shadow = GetSunlightShadowAttenuation(worldPosition, viewDepth);
#endif
#endif

#if defined(IRRADIANCE_LIGHTING)
#if defined(NORMAL_MAP)
    vec3 light = EvaluateSHLighting2ndOrder(normal, uIrradianceSHCoefs);
#else
    vec3 light = vAmbientColour;
#endif
    light += uSunColour * (SunlightDiffuse(normal) * shadow);
#else
    vec3 light = EvaluateSunlightDiffuse(normal, shadow);
#endif

#if defined(POINT_LIGHTING)
    vec4 lightNumbers = GetPointLightIndices(worldPosition);
    vec3 pointLight = EvaluatePointLights(lightNumbers, worldPosition, normal);
#if defined(POINT_LIGHT_SHADOWS)
    pointLight *= GetPointLightShadowAttenuation(0, worldPosition - uPointLightData[0].xyz);
#endif
    light += pointLight;
#endif

#if defined(SSAO)
    light *= texture2D(uSSAOMap, gl_FragCoord.xy * uViewportLookupScale.xy).r;
#endif

#if defined(CAUSTICS)
    // Light focused by the water above, fading in below its surface.
    if (worldPosition.y < uCausticsPlaneHeight) {
        highp vec4 causticsPosition = uCausticsViewProjMatrix * vec4(worldPosition, 1.0);
        vec2 causticsUV = causticsPosition.xy / max(causticsPosition.w, 0.0001) * 0.5 + 0.5;
        float depthBelow = uCausticsPlaneHeight - worldPosition.y;
        float fade = clamp(depthBelow * uCausticsOverWaterFade.x + uCausticsOverWaterFade.y, 0.0, 1.0);
        light += uSunColour * (texture2D(uCausticsMap, causticsUV).rgb * fade * shadow);
    }
#endif

    vec3 colour = albedo.rgb * light;
#if defined(SPECULAR_LIGHTING)
    vec3 toCamera = normalize(uCameraPosition - worldPosition);
    float specular = SunlightSpecular(normal, toCamera, surface.y) * surface.x * shadow;
#if defined(DEBUG_TERRAIN_SPECULAR_MAX)
    specular = min(specular, uDebugTerrainSpecular.x);
#endif
    colour += uSunColour * specular;
#endif

#if defined(VIEWPORTMAP)
    // The viewport map tints what lies under it, scrolled with time.
    highp vec2 mapUV = worldPosition.xz / max(uViewportMapTextureSize, vec2(1.0));
    colour *= texture2D(uViewportMap, mapUV + vec2(uTextureAnimationTime * 0.01, 0.0)).rgb;
#endif

#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    highp float distanceToCamera = length(worldPosition - uCameraPosition);
#if defined(FOG_DISTANCE)
    vFogFactor = clamp((distanceToCamera - uFogParams.x) * uFogParams.y, 0.0, 1.0) * clamp(uFogParams.z, 0.0, 1.0);
#endif
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    vScatteringExtinction = ScatteringExtinction(distanceToCamera);
    vScatteringInscatter = ScatteringInscatter(worldPosition, vScatteringExtinction);
#endif
    colour = ApplyAtmosphere(colour);
#endif

    vec4 result = vec4(colour, albedo.a);
#if defined(HDR_SCALE)
    result = HDRScale(result, surface.z);
#endif

#if defined(DEBUG_ALBEDO)
    result = vec4(albedo.rgb, 1.0);
#elif defined(DEBUG_NORMALS)
    result = vec4(normal * 0.5 + 0.5, 1.0);
#elif defined(DEBUG_SUNLIGHT_SHADOW_CASCADE) && defined(SUNLIGHT_SHADOWS) && !defined(DEFERRED_SHADOWS)
    float cascade = GetSunlightShadowCascade(viewDepth);
    result = vec4(vec3(1.0 - cascade * 0.25) * shadow, 1.0);
#elif defined(DEBUG_TEXEL_DENSITY)
    result = vec4(mix(result.rgb, uDebugTexelDensity.rgb, uDebugTexelDensity.a), 1.0);
#endif
    gl_FragColor = result;
}
