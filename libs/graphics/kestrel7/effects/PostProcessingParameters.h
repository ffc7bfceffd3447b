#pragma once
// The uniforms and samplers of the post-processing chain's full-screen
// shaders (luminance adaptation, tone mapping, bloom, blur, FXAA, colour
// remapping, outline and shadow, depth of field, bokeh) as one constant
// table, filled at static initialisation and never changed. Each descriptor
// carries its name's 32-bit FNV-1 hash, by which passes match it against a
// program's uniforms.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zun::graphics {

enum ShaderParameterType : uint32_t {
    SHADER_PARAMETER_FLOAT = 0,
    SHADER_PARAMETER_VEC2 = 1,
    SHADER_PARAMETER_VEC3 = 2,
    SHADER_PARAMETER_VEC4 = 3,
    // A sampler, or an integer unit or switch.
    SHADER_PARAMETER_SAMPLER_OR_INT = 9,
};

struct ShaderParameterDesc {
    const char* name = nullptr;
    uint32_t nameHash = 0;
    uint32_t type = SHADER_PARAMETER_FLOAT;
    bool flag = false;
    uint32_t value = 14;
};

// 32-bit FNV-1 over the bytes of `name`: multiply, then XOR each byte in.
constexpr uint32_t HashParameterName(std::string_view name)
{
    uint32_t hash = 0x811c9dc5u;
    for (char c : name) {
        hash *= 0x01000193u;
        hash ^= static_cast<uint8_t>(c);
    }
    return hash;
}

constexpr uint32_t POST_PROCESSING_PARAMETER_COUNT = 48;

// The 48 descriptors in their fixed order.
std::span<const ShaderParameterDesc, POST_PROCESSING_PARAMETER_COUNT> GetPostProcessingParameters();

} // namespace zun::graphics
