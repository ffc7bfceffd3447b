#pragma once
// One element of a vertex layout: which stream it is read from, its format
// and its GLSL attribute name. Shader programs, vertex declarations and the
// input assembly share these.

#include <cstdint>

namespace zun {

// Vertex element formats. The GL type, component count and GLSL type of
// each are the backend's (GetShaderInputFormatInfo); the byte sizes are
// GetShaderInputFormatSize's.
enum ShaderInputFormat : uint32_t {
    SHADER_INPUT_FORMAT_FLOAT1 = 0,
    SHADER_INPUT_FORMAT_FLOAT2 = 1,
    SHADER_INPUT_FORMAT_FLOAT3 = 2,
    SHADER_INPUT_FORMAT_FLOAT4 = 3,
    SHADER_INPUT_FORMAT_UINT1_FLOAT = 4,
    SHADER_INPUT_FORMAT_BYTE1 = 5,
    SHADER_INPUT_FORMAT_BYTE2 = 6,
    SHADER_INPUT_FORMAT_BYTE3 = 7,
    SHADER_INPUT_FORMAT_BYTE4 = 8,
    SHADER_INPUT_FORMAT_UBYTE1 = 9,
    SHADER_INPUT_FORMAT_UBYTE2 = 10,
    SHADER_INPUT_FORMAT_UBYTE3 = 11,
    SHADER_INPUT_FORMAT_UBYTE4 = 12,
    SHADER_INPUT_FORMAT_SHORT1 = 13,
    SHADER_INPUT_FORMAT_SHORT2 = 14,
    SHADER_INPUT_FORMAT_SHORT3 = 15,
    SHADER_INPUT_FORMAT_SHORT4 = 16,
    SHADER_INPUT_FORMAT_USHORT1 = 17,
    SHADER_INPUT_FORMAT_USHORT2 = 18,
    SHADER_INPUT_FORMAT_USHORT3 = 19,
    SHADER_INPUT_FORMAT_USHORT4 = 20,
    SHADER_INPUT_FORMAT_UBYTE4N = 21,
    SHADER_INPUT_FORMAT_SHORT2N = 22,
    SHADER_INPUT_FORMAT_SHORT4N = 23,
    SHADER_INPUT_FORMAT_USHORT2N = 24,
    SHADER_INPUT_FORMAT_USHORT4N = 25,
    SHADER_INPUT_FORMAT_HALF2 = 26,
    SHADER_INPUT_FORMAT_HALF4 = 27,
    SHADER_INPUT_FORMAT_FLOAT3X3 = 28,
    SHADER_INPUT_FORMAT_FLOAT4X4 = 29,
    SHADER_INPUT_FORMAT_UINT1 = 30,
    SHADER_INPUT_FORMAT_UINT2 = 31,
    SHADER_INPUT_FORMAT_UINT3 = 32,
    SHADER_INPUT_FORMAT_UINT4 = 33,
    SHADER_INPUT_FORMAT_COUNT = 34,
};

// Vertex usage codes. A VERTEX_USAGE_DUMMY element keeps its attribute index
// disabled: it only takes room in the vertex.
enum VertexUsage : uint32_t {
    VERTEX_USAGE_POSITION = 0,
    VERTEX_USAGE_NORMAL = 1,
    VERTEX_USAGE_COLOUR = 2,
    VERTEX_USAGE_TEXCOORD = 3,
    VERTEX_USAGE_DUMMY = 15,
};

struct VertexElementDesc {
    // 0 to 7; the elements of one stream are consecutive, streams ascend.
    int32_t m_Stream = 0;
    // The GLSL attribute name; constant text that outlives every copy.
    const char* m_Name = nullptr;
    uint32_t m_Format = SHADER_INPUT_FORMAT_FLOAT4;
    uint8_t m_Normalised = 0;
    uint32_t m_UsageSemantic = VERTEX_USAGE_POSITION;
    // Within the usage: 0 to 3 for four texture coordinate sets.
    uint32_t m_UsageIndex = 0;
    // Supplied with the element; the declaration only combines it.
    uint32_t m_NameHash = 0;
};

} // namespace zun
