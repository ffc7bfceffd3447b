#pragma once
// Declarations that the billboard, terrain and particle generators write
// verbatim in more than one stage.

#include <cstdint>

namespace zun::graphics::scene_texts {

// Atlas lookup modes (WriteTextureAtlasLookup): billboard textures wrap by
// their material's own bits, terrain textures repeat across a patch,
// particle textures never wrap.
inline constexpr int32_t BILLBOARD_LOOKUP_MODE = 2;
inline constexpr int32_t TERRAIN_LOOKUP_MODE = 1;
inline constexpr int32_t PARTICLE_LOOKUP_MODE = 0;

inline constexpr const char* BILLBOARD_ATTRIBUTES =
    "attribute vec4 aVertexPositionDepthOffset;\n"
    "attribute vec4 aVertexColour;\n"
    "attribute vec2 aBillboardSize;\n"
    "attribute vec4 aMaterialSettingsSlotXY_UV;\n"
    "attribute vec3 aBone_Label_BillboardLabel;\n";

inline constexpr const char* TERRAIN_ATTRIBUTES =
    "attribute vec3 aVertexPosition;\n"
    "attribute vec4 aVertexNormal_FogProportion;\n"
    "attribute vec4 aMaterialSettingsSlotXY_MaterialSettingsSlotXY2;\n"
    "attribute vec2 aMaterialSettingsSlotXY3;\n"
    "attribute vec4 aTextureScale;\n"
    "attribute vec4 aVertexColour;\n"
    "attribute vec4 aTextureWeight;\n"
    "attribute vec4 aMaterialProperties;\n";

inline constexpr const char* PARTICLE_ATTRIBUTES =
    "attribute vec3 aVertexPosition;\n"
    "attribute vec2 aParticleSize;\n"
    "attribute vec4 aVertexColour;\n"
    "attribute vec4 aMaterialSettingsSlotXY_Rotation;\n"
    "attribute vec2 aParticleUV;\n";

inline constexpr const char* MODEL_MATRIX = "uniform mat4 uModelMatrix;\n";

// The atlas of billboards and particles, always present for them.
inline constexpr const char* ATLAS_UNIFORMS =
    "uniform vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\nuniform sampler2D uTextureAtlasSettings;\n";

// Terrain's atlas, with the grid its texture coordinates are measured in.
inline constexpr const char* TERRAIN_ATLAS_UNIFORMS =
    "uniform highp float uGridSize;\nuniform mediump vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\n"
    "uniform sampler2D uTextureAtlasSettings;\n";

// A terrain vertex's three material slots, texture scales and blend
// weights.
inline constexpr const char* TERRAIN_ATLAS_VARYINGS_OUT =
    "flat out highp vec4 vMaterialSettingsSlots1D;\nflat out highp vec4 vTextureScale;\nout vec4 vTextureWeight;\n";
inline constexpr const char* TERRAIN_ATLAS_VARYINGS_IN =
    "flat in highp vec4 vMaterialSettingsSlots1D;\nflat in highp vec4 vTextureScale;\nin vec4 vTextureWeight;\n";

inline constexpr const char* VIEWPORT_MAP_UNIFORMS =
    "uniform highp float uTextureAnimationTime;\nuniform sampler2D uViewportMap;\nuniform vec2 uViewportMapTextureSize;\n";

inline constexpr const char* STIPPLE_CLIP_FAR = "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";

// The material texel sources (86, 87) scroll textures by
// uTextureAnimationTime; stages that declare no such clock write this
// before them, so their materials stand still.
inline constexpr const char* STILL_MATERIAL_TEXTURES =
    "\n// No texture animation clock here: material textures stand still.\n#define uTextureAnimationTime 0.0\n";

// Terrain computes fog and light scattering per pixel (its vertex stage
// writes no atmosphere outputs): the values the atmosphere functions (61)
// read are globals that the terrain bodies fill.
inline constexpr const char* TERRAIN_PIXEL_ATMOSPHERE =
    "\n#if defined(FOG_DISTANCE)\nuniform highp vec4 uFogParams;\nuniform mediump vec4 uFogColour;\n"
    "mediump float vFogFactor;\n#endif\n"
    "#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)\nmediump vec3 vScatteringInscatter;\n"
    "mediump vec3 vScatteringExtinction;\n#endif\n";

// Shadow passes: the near-plane clamp for devices that cannot clamp depth
// themselves, and the packed depth of devices without depth textures.
inline constexpr const char* SHADOW_NEAR_CLIP =
    "   const float shadowProjMatNearClip = -1.0;\n   gl_Position.z = max(shadowProjMatNearClip, gl_Position.z);\n";
inline constexpr const char* PACKED_DEPTH_OUTPUT = " gl_FragColor = PackFloatToRGBA(gl_FragCoord.z);\n";

} // namespace zun::graphics::scene_texts
