// Library source 45: the lit particle pixel body for KS7 materials
// (ShaderType::PARTICLE with KS7_MATERIAL); as source 42, after the KS7
// material texels (source 87), with the emissive mask driving the HDR
// scale.
#if defined(SOFT_PARTICLES)
// The scene's depth behind the particle, read at the pixel's place
// (uViewportLookupScale.xy: 1 / the target's size in pixels) and made
// linear with uZBufferParams (view depth = 1 / (x * depth + y)).
uniform sampler2D uDepthTexture;
uniform highp vec4 uViewportLookupScale;

highp float ParticleSceneViewDepth(highp vec2 screenUV)
{
    highp float depth = texture2D(uDepthTexture, screenUV).r;
    return 1.0 / max(uZBufferParams.x * depth + uZBufferParams.y, 0.000001);
}
#endif

void main()
{
    vec4 colour = GetMaterialAlbedo(vTextureUV, vMaterialSettingsSlotXY) * vVertexAlbedo;
#if defined(CLIP_PLANE)
    if (ClipPlaneDistance(vWorldPosition.xyz) < 0.0) {
        discard;
    }
#endif
    if (colour.a < 0.001) {
        discard;
    }

#if defined(SUNLIGHT_DIRECT_LIGHTING)
    // Particles have no normal: they take the ambient light and the sun's
    // light as if they faced it, in the shadows the scene casts on them.
    float shadow = 1.0;
#if defined(SUNLIGHT_SHADOWS)
    shadow = GetSunlightShadowAttenuation(vWorldPosition.xyz, vWorldPosition.w);
#endif
    colour.rgb *= uAmbientColour + uSunColour * shadow;
#endif

#if defined(VIEWPORTMAP)
    // The viewport map tints what lies under it, scrolled with time.
    highp vec2 mapUV = vWorldPosition.xz / max(uViewportMapTextureSize, vec2(1.0));
    colour.rgb *= texture2D(uViewportMap, mapUV + vec2(uTextureAnimationTime * 0.01, 0.0)).rgb;
#endif

#if defined(SOFT_PARTICLES)
    highp vec2 screenUV = gl_FragCoord.xy * uViewportLookupScale.xy;
    highp float sceneDepth = ParticleSceneViewDepth(screenUV);
    // Fades out where the particle meets the scene behind it.
    colour.a *= clamp((sceneDepth - vViewSpaceDepth) * uParticleInvSoftScale, 0.0, 1.0);
#if defined(REFRACTION)
    // The particle bends the light behind it by its own shape.
    highp vec2 shift = (vTextureUV - 0.5) * uRefractionParams.z * uRefractionParams.xy * 64.0;
    vec3 behind = texture2D(uRefractionMap, screenUV + shift * colour.a).rgb;
    colour.rgb = mix(behind, colour.rgb, clamp(colour.a * (1.0 - uRefractionParams.w), 0.0, 1.0));
    colour.a = 1.0;
#endif
#endif

#if defined(FOG_DISTANCE) || (defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING))
    colour.rgb = ApplyAtmosphere(colour.rgb);
#endif
#if defined(HDR_SCALE)
    colour = HDRScale(colour, GetMaterialEmissive(vTextureUV, vMaterialSettingsSlotXY));
#endif
    gl_FragColor = colour;
}
