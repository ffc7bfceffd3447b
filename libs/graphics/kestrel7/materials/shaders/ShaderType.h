#pragma once
// The kinds of generated shader program: each value indexes the generator
// registry, which holds one vertex and one pixel generator per type.

#include <cstdint>

namespace zun::graphics {

enum class ShaderType : uint32_t {
    // Lit, textured model geometry (geometry batches).
    MODEL_GEOMETRY = 0,
    // The highlight shell of model geometry.
    MODEL_GEOMETRY_HIGHLIGHT = 1,
    // Depth-only or alpha-tested depth pass of model geometry.
    MODEL_GEOMETRY_DEPTH = 2,
    // Sunlight shadow-map pass of model geometry.
    MODEL_GEOMETRY_SHADOW = 3,
    // Point-light shadow pass of model geometry (instead of 3 when the
    // request has POINT_LIGHT_SHADOWS_PASS).
    MODEL_GEOMETRY_POINT_LIGHT_SHADOW = 4,
    BILLBOARD = 5,
    // Lit terrain patches.
    TERRAIN = 6,
    TERRAIN_DEPTH = 7,
    // Unlit geometry coloured per vertex.
    COLOURED_GEOMETRY = 8,
    TERRAIN_SHADOW = 9,
    WATER = 10,
    // Lit particles.
    PARTICLE = 11,
    PARTICLE_SHADOW = 12,
    // 2D sprites textured from an atlas.
    SPRITE_2D = 13,
    // 2D primitives with a vertex colour.
    COLOUR_2D = 14,
    SKY_BOX = 15,
    // A 2D quad that copies one texture.
    TEXTURE_2D = 16,
    // Full-screen pass, vertical or horizontal blur.
    SCREEN_BLUR = 17,
    SCREEN_PASS_18 = 18,
    SCREEN_PASS_19 = 19,
    // A model shown with the global environment map or the irradiance.
    ENVIRONMENT_PROBE = 20,
    // Blend of two cube maps.
    CUBE_MAP_BLEND = 21,
    // Writes the shadow cascade index.
    SHADOW_CASCADE_INDEX = 22,
    // Full-screen sunlight shadow pass.
    DEFERRED_SHADOWS = 23,
    // Full-screen packing of depth into colour.
    DEPTH_PACK = 24,
};

constexpr uint32_t SHADER_TYPE_COUNT = 25;

constexpr uint32_t ToIndex(ShaderType type)
{
    return static_cast<uint32_t>(type);
}

} // namespace zun::graphics
