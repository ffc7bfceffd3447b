#pragma once
// The values of the state descriptions (blend, depth-stencil, raster,
// sampler), of texture types, index types, resolve masks and shader stages. They are the
// numbers the OpenGL ES backend passes on unchanged, so a description
// costs nothing to apply; the backend checks each against its GL name
// (OGL/RenderStateValues_OGL.cpp). Callers use these names, never GL's.

#include <cstdint>

namespace zun {

// Blend factors.
constexpr uint32_t BLEND_ZERO = 0;
constexpr uint32_t BLEND_ONE = 1;
constexpr uint32_t BLEND_SRC_COLOUR = 0x0300;
constexpr uint32_t BLEND_ONE_MINUS_SRC_COLOUR = 0x0301;
constexpr uint32_t BLEND_SRC_ALPHA = 0x0302;
constexpr uint32_t BLEND_ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr uint32_t BLEND_DST_ALPHA = 0x0304;
constexpr uint32_t BLEND_ONE_MINUS_DST_ALPHA = 0x0305;
constexpr uint32_t BLEND_DST_COLOUR = 0x0306;
constexpr uint32_t BLEND_ONE_MINUS_DST_COLOUR = 0x0307;
constexpr uint32_t BLEND_SRC_ALPHA_SATURATE = 0x0308;
// Blend operations.
constexpr uint32_t BLEND_OP_ADD = 0x8006;
constexpr uint32_t BLEND_OP_SUBTRACT = 0x800A;
constexpr uint32_t BLEND_OP_REVERSE_SUBTRACT = 0x800B;

// Comparison functions of depth, stencil and sampler tests.
constexpr uint32_t COMPARE_NEVER = 0x0200;
constexpr uint32_t COMPARE_LESS = 0x0201;
constexpr uint32_t COMPARE_EQUAL = 0x0202;
constexpr uint32_t COMPARE_LEQUAL = 0x0203;
constexpr uint32_t COMPARE_GREATER = 0x0204;
constexpr uint32_t COMPARE_NOTEQUAL = 0x0205;
constexpr uint32_t COMPARE_GEQUAL = 0x0206;
constexpr uint32_t COMPARE_ALWAYS = 0x0207;

// Stencil operations.
constexpr uint32_t STENCIL_OP_ZERO = 0;
constexpr uint32_t STENCIL_OP_KEEP = 0x1E00;
constexpr uint32_t STENCIL_OP_REPLACE = 0x1E01;
constexpr uint32_t STENCIL_OP_INCR = 0x1E02;
constexpr uint32_t STENCIL_OP_DECR = 0x1E03;
constexpr uint32_t STENCIL_OP_INVERT = 0x150A;
constexpr uint32_t STENCIL_OP_INCR_WRAP = 0x8507;
constexpr uint32_t STENCIL_OP_DECR_WRAP = 0x8508;

// Faces culled; CULL_NONE turns culling off.
constexpr uint32_t CULL_NONE = 0;
constexpr uint32_t CULL_FRONT = 0x0404;
constexpr uint32_t CULL_BACK = 0x0405;

// Texture coordinate wrap modes.
constexpr uint32_t WRAP_REPEAT = 0x2901;
constexpr uint32_t WRAP_CLAMP_TO_EDGE = 0x812F;
constexpr uint32_t WRAP_MIRRORED_REPEAT = 0x8370;

// Texture types; the six cube faces follow TEXTURE_CUBE_FACE_POSITIVE_X
// in the order +X, -X, +Y, -Y, +Z, -Z.
constexpr uint32_t TEXTURE_TYPE_2D = 0x0DE1;
constexpr uint32_t TEXTURE_TYPE_3D = 0x806F;
constexpr uint32_t TEXTURE_TYPE_2D_ARRAY = 0x8C1A;
constexpr uint32_t TEXTURE_TYPE_CUBE = 0x8513;
constexpr uint32_t TEXTURE_CUBE_FACE_POSITIVE_X = 0x8515;

// Index types of index buffers.
constexpr uint32_t INDEX_TYPE_U8 = 0x1401;
constexpr uint32_t INDEX_TYPE_U16 = 0x1403;
constexpr uint32_t INDEX_TYPE_U32 = 0x1405;

// What a render-target resolve copies.
constexpr uint32_t RESOLVE_DEPTH = 0x0100;
constexpr uint32_t RESOLVE_STENCIL = 0x0400;
constexpr uint32_t RESOLVE_COLOUR = 0x4000;

// Shader stages.
constexpr uint32_t SHADER_STAGE_PIXEL = 0x8B30;
constexpr uint32_t SHADER_STAGE_VERTEX = 0x8B31;

} // namespace zun
