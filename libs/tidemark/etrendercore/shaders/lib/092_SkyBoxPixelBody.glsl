// Library source 92: the body of the sky box pixel stage. Written after the
// sky box uniforms, the view-space normal (and, with sunlight scattering,
// the view vector and its length), the cube-texture utility snippet and the
// atmosphere sources its defines ask for. uSkyBoxUseFirst and
// uSkyBoxUseSecond say which cube maps are bound; with SKYBOX_TRANSITION the
// second blends in by uSkyBoxInterpolant. The sky lies beyond every fog
// distance, so fog covers it at the fog's greatest density. With sunlight
// scattering the view ray's length gives the air the light crossed; the sky
// is dimmed and lit by it only with SKYBOX_LIGHT_SCATTERING. The atmosphere
// terms are plain globals here (the sky box computes them per pixel), set
// before ApplyAtmosphere reads them.
void main()
{
    vec3 direction = normalize(vViewSpaceNormal);
    vec3 colour = vec3(0.0);
    if (uSkyBoxUseFirst) {
        colour = textureCubeSRGB(uSkyBoxMap1, direction).rgb;
    }
#if defined(SKYBOX_TRANSITION)
    if (uSkyBoxUseSecond) {
        colour = mix(colour, textureCubeSRGB(uSkyBoxMap2, direction).rgb, uSkyBoxInterpolant);
    }
#endif
    colour *= uExposure;
#if defined(FOG_DISTANCE)
    float skyFog = clamp(uFogParams.z, 0.0, 1.0);
#endif
#if defined(SUNLIGHT_DIRECT_LIGHTING) && defined(LIGHT_SCATTERING)
#if defined(SKYBOX_LIGHT_SCATTERING)
    highp vec3 skyPosition = uCameraPosition + vViewVectorAndLength.xyz * vViewVectorAndLength.w;
    highp vec3 extinction = ScatteringExtinction(vViewVectorAndLength.w);
    vScatteringExtinction = extinction;
    vScatteringInscatter = ScatteringInscatter(skyPosition, extinction);
#else
    vScatteringExtinction = vec3(1.0);
    vScatteringInscatter = vec3(0.0);
#endif
#if defined(FOG_DISTANCE)
    vFogFactor = skyFog;
#endif
    colour = ApplyAtmosphere(colour);
#elif defined(FOG_DISTANCE)
    colour = mix(colour, uFogColour.rgb, skyFog);
#endif
    gl_FragColor = vec4(LinearToSRGB(colour), 1.0);
}
