// Library source 105: the body of the water pixel stage. Written after the
// ViewTransforms and Sunlight blocks, the water's samplers and uniforms, the
// water varyings (see source 106), the cube-texture utility snippet and the
// shadow and atmosphere sources its defines ask for.
//
// uWaterNormalBRDFParams: specular exponent, specular strength, reflectance
// at normal incidence, unused. The flow maps' normals (tangent space, x and
// y in the red and green channels, scrolled by the two uv pairs of
// vVertexUV) tilt the surface normal by the normal-map strength. Reflection
// comes from the environment map, then the planar reflection map; it is
// weighted by a Schlick Fresnel term. With REFRACTION the scene behind the
// surface shows through where the water is clear (see source 77 for
// uRefractionParams), tinted by extinction with depth. Foam gathers where
// the water is shallow and, with the foam map, where the flow carries it.
void main()
{
#if defined(CLIP_PLANE_DECLARED)
    if (ClipPlaneDistance(vPosition) < 0.0) {
        discard;
    }
#endif
    vec3 normal = normalize(vNormal_ViewSpaceDepth.xyz);
    highp float viewDepth = vNormal_ViewSpaceDepth.w;
#if defined(REFLECTION) || defined(REFRACTION)
    float normalStrength = uWaterNormalMapStrengthRef;
#else
    float normalStrength = uWaterNormalMapStrengthEnv;
#endif
#if defined(WATER_NORMAL_MAPS)
    vec4 flowTexel1 = texture2D(uWaterTextureFlow1, vVertexUV.xy);
    vec4 flowTexel2 = texture2D(uWaterTextureFlow2, vVertexUV.zw);
#if defined(ETC_CHANNEL_SWIZZLE)
    vec2 flowNormal = flowTexel1.ga + flowTexel2.ga - 1.0;
#else
    vec2 flowNormal = flowTexel1.rg + flowTexel2.rg - 1.0;
#endif
    flowNormal *= 2.0 * normalStrength;
    normal = normalize(normal + vec3(flowNormal.x, 0.0, flowNormal.y));
#endif
    highp vec3 toCamera = normalize(uCameraPosition - vPosition);

    vec4 albedo = vVertexAlbedo;
#if defined(WATER_DIFFUSE_MAPS)
    albedo.rgb *= 0.5 * (texture2D(uWaterTextureDiffuse1, vVertexUV.xy).rgb
                         + texture2D(uWaterTextureDiffuse2, vVertexUV.zw).rgb);
#endif

    float shadow = 1.0;
#if defined(SUNLIGHT_SHADOWS)
    shadow = GetSunlightShadowAttenuation(vPosition, viewDepth);
#endif
    float sunDiffuse = max(dot(normal, uInvSunDirection), 0.0);
    vec3 colour = albedo.rgb * (uAmbientColour + uSunColour * (sunDiffuse * shadow));
    float alpha = albedo.a;

    float facing = max(dot(normal, toCamera), 0.0);
    float reflectance = clamp(uWaterNormalBRDFParams.z, 0.0, 1.0);
    float fresnel = reflectance + (1.0 - reflectance) * pow(1.0 - facing, 5.0);
#if defined(REFLECTION) || defined(REFRACTION) || defined(GLOBAL_ENVIRONMENTMAPPING)
    vec3 reflected = colour;
#if defined(GLOBAL_ENVIRONMENTMAPPING)
    reflected = textureCubeSRGB(uGlobalEnvironmentMap, reflect(-toCamera, normal)).rgb;
#endif
#if defined(REFLECTION)
    highp vec4 clipPosition = uViewProjMatrix * vec4(vPosition, 1.0);
    highp vec2 screenUV = clipPosition.xy / max(clipPosition.w, 0.0001) * 0.5 + 0.5;
    vec3 planar = texture2D(uReflectionMap, screenUV + normal.xz * normalStrength).rgb;
    reflected = mix(reflected, planar, clamp(uWaterReflectionMapContribution, 0.0, 1.0));
#endif
    colour = mix(colour, reflected, clamp(fresnel * uWaterReflectionStrength, 0.0, 1.0));
#endif
#if defined(REFRACTION)
    highp vec2 refractionUV = gl_FragCoord.xy * uRefractionParams.xy + normal.xz * uRefractionParams.z;
    vec3 refracted = texture2D(uRefractionMap, refractionUV).rgb;
#if defined(WATER_EXTINCTION)
    float extinction = clamp(vFlow_Depth.z * uWaterExtinctionStrength, 0.0, 1.0);
    refracted = mix(refracted, uWaterExtinctionColour, extinction);
#endif
    colour = mix(refracted, colour, clamp(max(alpha, fresnel) * uRefractionParams.w, 0.0, 1.0));
    alpha = 1.0;
#endif

#if defined(SPECULAR_LIGHTING)
    vec3 halfVector = normalize(uInvSunDirection + toCamera);
    float specular = pow(max(dot(normal, halfVector), 0.0), max(uWaterNormalBRDFParams.x, 1.0));
    colour += uWaterSpecularColour * uSunColour * (specular * uWaterNormalBRDFParams.y * shadow);
#endif

#if defined(CAUSTICS_COMPUTE) || defined(CAUSTICS_STENCIL)
    highp vec2 causticsUV = fract(vPosition.xz * uCausticsScale + normal.xz * uCausticsRefractionScale);
#if defined(CAUSTICS_COMPUTE)
    highp uint causticsValue = imageLoad(uCausticsIntegerMap, ivec2(causticsUV * uCausticsComputeResolution)).r;
#else
    highp uint causticsValue = texture(uCausticsMap, causticsUV).r;
#endif
    float caustics = float(causticsValue) / 65535.0;
    float causticsFade = clamp((viewDepth - uCausticsFade.x) * uCausticsFade.y, 0.0, 1.0);
    colour += uSunColour * caustics * (1.0 - causticsFade) * uCausticsFade.z;
#endif

    float foam = clamp(1.0 - vFlow_Depth.z * uWaterDepthFoam, 0.0, 1.0) * uWaterDepthFoamRGBA.a;
#if defined(WATER_FOAM_MAP)
    foam = max(foam, texture2D(uWaterTextureFoam, vVertexUV.xy * uWaterFoamScale).r * vColour.w);
#endif
    colour = mix(colour, uWaterDepthFoamRGBA.rgb * (uAmbientColour + uSunColour * shadow), foam);
    alpha = max(alpha, foam);

#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    colour = ApplyAtmosphere(colour);
#endif

#if defined(DEBUG_ALBEDO)
    colour = albedo.rgb;
#endif
#if defined(DEBUG_NORMALS)
    colour = normal * 0.5 + 0.5;
#endif
#if defined(DEBUG_SUNLIGHT_SHADOW_CASCADE) && defined(SUNLIGHT_SHADOWS)
    colour *= HSLToRGB(vec3(GetSunlightShadowCascade(viewDepth) / float(MAX_ATLAS_CASCADES), 1.0, 0.5));
#endif
#if defined(DEBUG_WIREFRAME)
    colour = vec3(1.0);
    alpha = 1.0;
#endif
    gl_FragColor = vec4(colour, alpha);
}
