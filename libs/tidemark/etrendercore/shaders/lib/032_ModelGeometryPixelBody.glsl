// Library source 32: the pixel body of lit model geometry (type 0), classic
// materials; source 39 is this body for KS7 materials
// (MODEL_GEOMETRY_KS7_BODY: texel functions of source 87, metalness and the
// emissive texture).
//
// Albedo: the atlas texel (TEXTURE_ATLAS) times the vertex colour, tinted
// (TINT), alpha-tested (ALPHA_ENABLED) and stippled. Light: irradiance or
// the ambient colour, shadowed sunlight (unless the vertex stage lit it,
// GOURAUD_SHADING), point lights, SSAO; then the environment reflection,
// emission, caustics, refraction and the atmosphere. The DEBUG_* defines
// replace the result with what they show.
#include "ModelGeometryStipple.glsl"

// Screen position 0 to 1 of a world position.
highp vec2 ModelGeometryScreenUV(highp vec3 worldPosition)
{
    highp vec4 clipPosition = uViewProjMatrix * vec4(worldPosition, 1.0);
    return clipPosition.xy / max(abs(clipPosition.w), 0.0001) * 0.5 + 0.5;
}

void main()
{
#if defined(CLIP_PLANE)
    if (ClipPlaneDistance(vWorldPosition) < 0.0) {
        discard;
    }
#endif
#if defined(MODEL_GEOMETRY_STIPPLE)
    if (StippleVisibility(vWorldPosition) < StippleThreshold()) {
        discard;
    }
#endif
    vec2 slotXY = vMaterialSettingsSlotXY_BatchFlags.xy;
    vec4 albedo = vec4(1.0);
    // x specular strength, y specular exponent, z emissive mask, w metalness.
    vec4 surface = vec4(0.0, 32.0, 0.0, 0.0);
    vec3 normal = vNormal * inversesqrt(max(dot(vNormal, vNormal), 1.0e-8));
#if defined(TEXTURE_ATLAS)
    albedo = GetMaterialAlbedo(vTextureUV, slotXY);
    vec4 normalTexel = GetMaterialNormalTexel(vTextureUV, slotXY);
    surface = GetMaterialSurface(normalTexel);
#if defined(MODEL_GEOMETRY_KS7_BODY)
    surface.z = GetMaterialEmissive(vTextureUV, slotXY);
#endif
#if defined(NORMAL_MAP)
    normal = normalize(TangentFrame(normal, vTangent) * DecodeMaterialNormal(normalTexel));
#endif
#endif
#if defined(VERTEX_COLOUR)
    albedo *= vVertexAlbedo;
#endif
#if defined(TINT)
    albedo *= uTint;
#endif
#if defined(ALPHA_ENABLED)
    if (albedo.a <= uAlphaTestThreshold) {
        discard;
    }
#endif
    highp vec2 screenUV = ModelGeometryScreenUV(vWorldPosition);
    vec3 toCamera = normalize(uCameraPosition - vWorldPosition);

    float shadow = 1.0;
#if defined(SUNLIGHT_SHADOWS)
#if defined(DEFERRED_SHADOWS)
    shadow = texture2D(uShadowBuffer, screenUV).r;
#else
    highp float viewDepth = -(uViewMatrix * vec4(vWorldPosition, 1.0)).z;
    shadow = GetSunlightShadowAttenuation(vWorldPosition, viewDepth);
#endif
#endif

    vec3 light = uAmbientColour;
#if defined(IRRADIANCE_LIGHTING)
    light = EvaluateSHLighting2ndOrder(normal, uIrradianceSHCoefs);
#endif
#if defined(SSAO)
    light *= texture2D(uSSAOMap, screenUV).r;
#endif
    vec3 specularColour = vec3(1.0);
#if defined(MODEL_GEOMETRY_KS7_BODY)
    specularColour = mix(vec3(0.04), albedo.rgb, surface.w);
    albedo.rgb *= 1.0 - surface.w;
#endif
    vec3 specular = vec3(0.0);
#if defined(GOURAUD_SHADING)
    // The vertex stage lit the vertex colour with the ambient and the sun.
    light = vec3(1.0);
#else
    light += uSunColour * (SunlightDiffuse(normal) * shadow);
    specular = uSunColour * (surface.x * SunlightSpecular(normal, toCamera, surface.y) * shadow);
#endif
    vec3 pointLight = vec3(0.0);
#if defined(POINT_LIGHTING)
#if defined(POINT_LIGHTING_VERTEX_DATA)
    vec4 lightIndices = floor(texture2D(uPointLightIndicesMap, vTilePosition.xy) * 255.0 + 0.5);
#else
    vec4 lightIndices = GetPointLightIndices(vWorldPosition);
#endif
    pointLight = EvaluatePointLights(lightIndices, vWorldPosition, normal);
    light += pointLight;
#endif
    vec3 colour = albedo.rgb * light + specular * specularColour;
#if defined(GLOBAL_ENVIRONMENTMAPPING)
    vec3 reflected = reflect(-toCamera, normal);
    vec3 environment = textureCubeSRGB(uGlobalEnvironmentMap, reflected).rgb * uGlobalEnvironmentMappingParams.x;
    colour += environment * specularColour * surface.x;
#endif
    // Emissive parts show their albedo unlit.
    colour = mix(colour, albedo.rgb, surface.z);
#if defined(CAUSTICS)
    highp vec4 causticsPosition = uCausticsViewProjMatrix * vec4(vWorldPosition, 1.0);
    highp vec2 causticsUV = causticsPosition.xy / max(abs(causticsPosition.w), 0.0001) * 0.5 + 0.5;
    float underWater = step(vWorldPosition.y, uCausticsPlaneHeight);
#if defined(CAUSTICS_OVERWATER)
    underWater = max(underWater, clamp((uCausticsOverWaterFade.x - vWorldPosition.y + uCausticsPlaneHeight)
                                       * uCausticsOverWaterFade.y, 0.0, 1.0));
#endif
    colour += albedo.rgb * texture2D(uCausticsMap, causticsUV).rgb * (underWater * shadow);
#endif
#if defined(REFRACTION)
    vec3 viewNormal = (uViewMatrix * vec4(normal, 0.0)).xyz;
    colour = mix(colour, GetRefractionColour(viewNormal, gl_FragCoord.xy), GetRefractionAmount(albedo.a));
#endif
#if defined(LIGHT_SCATTERING) || defined(FOG_DISTANCE)
    colour = ApplyAtmosphere(colour);
#endif
    vec4 result = vec4(colour, albedo.a);
#if defined(FORCE_OPAQUE)
    result.a = 1.0;
#endif

#if defined(DEBUG_ALBEDO)
    result.rgb = albedo.rgb;
#elif defined(DEBUG_NORMALS)
    result.rgb = normal * 0.5 + 0.5;
#elif defined(DEBUG_TANGENTS) && defined(NORMAL_MAP)
    result.rgb = vTangent.xyz * 0.5 + 0.5;
#elif defined(DEBUG_BITANGENTS) && defined(NORMAL_MAP)
    result.rgb = cross(normal, vTangent.xyz) * (vTangent.w < 0.0 ? -0.5 : 0.5) + 0.5;
#elif defined(DEBUG_FRESNEL)
    result.rgb = vec3(pow(1.0 - max(dot(normal, toCamera), 0.0), 5.0));
#elif defined(DEBUG_SUNLIGHT_SHADOW_CASCADE)
    result.rgb = vec3(shadow);
#elif defined(DEBUG_EMISSIVE_SCALE)
    result.rgb = vec3(surface.z * uDebugEmissiveMaskMultiplier * uDebugEmissiveScale);
#elif defined(DEBUG_EMISSIVE_MAP) || defined(DEBUG_KS7_EMISSIVE)
    result.rgb = vec3(surface.z);
#elif defined(DEBUG_SPECULAR_MAP)
    result.rgb = vec3(surface.x);
#elif defined(DEBUG_KS7_ROUGHNESS)
    result.rgb = vec3(1.0 - surface.x);
#elif defined(DEBUG_KS7_METALNESS)
    result.rgb = vec3(surface.w);
#elif defined(DEBUG_POINTLIGHTS) || defined(DEBUG_POINTLIGHTS_SPECULAR)
    result.rgb = pointLight;
#elif defined(DEBUG_GEOMETRY_INSTANCE_COLOUR)
    result = uDebugInstanceColour;
#elif defined(DEBUG_TEXEL_DENSITY)
    result.rgb = mix(result.rgb, uDebugTexelDensity.rgb, uDebugTexelDensity.a);
#endif
#if defined(HDR_SCALE)
    result = HDRScale(result, surface.z);
#endif
    gl_FragColor = result;
}
