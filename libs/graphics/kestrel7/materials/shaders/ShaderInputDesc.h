#pragma once
// One uniform or vertex attribute that the engine's renderers set or bind,
// named as the shader generators write it into GLSL. Descriptors are
// constants made at compile time (see ShaderInputTable): the name's hashes
// are computed once, so a renderer never hashes a name while drawing.

#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/VertexElementDesc.h"

#include <cstdint>

namespace zun::graphics {

// What an input is used for. Only VERTEX_USAGE_DUMMY (15) means something
// to the vertex declaration, and it has the same code there.
enum class ShaderInputUsage : uint32_t {
    POSITION = 0,
    NORMAL = 3,
    TEXCOORD = 5,
    TANGENT = 6,
    COLOUR = 10,
    // Every uniform, and attributes without a fixed meaning.
    GENERAL = 14,
    DUMMY = VERTEX_USAGE_DUMMY,
};

struct ShaderInputDesc {
    // 32-bit FNV-1: from 0x811c9dc5, for each byte multiply by 16777619,
    // then XOR the byte. The key vertex elements carry.
    static constexpr uint32_t HashName(const char* name)
    {
        uint32_t hash = 0x811c9dc5u;
        for (const char* p = name; *p != '\0'; ++p) {
            hash *= 16777619u;
            hash ^= static_cast<uint8_t>(*p);
        }
        return hash;
    }

    constexpr ShaderInputDesc(const char* name, uint32_t format, uint8_t normalised, ShaderInputUsage usage)
        : m_Name(name),
          m_NameHash(HashName(name)),
          m_Format(format),
          m_Normalised(normalised),
          m_UsageSemantic(static_cast<uint32_t>(usage)),
          m_ConstantName(name)
    {
    }

    // The program's uniform setters take this: its hash keys the program's
    // location cache, so two descriptors of one name share a location.
    constexpr const ShaderConstantName& GetConstantName() const { return m_ConstantName; }

    // The vertex element of an attribute descriptor in `stream`.
    constexpr VertexElementDesc MakeVertexElement(int32_t stream, uint32_t usageIndex = 0) const
    {
        VertexElementDesc element;
        element.m_Stream = stream;
        element.m_Name = m_Name;
        element.m_Format = m_Format;
        element.m_Normalised = m_Normalised;
        element.m_UsageSemantic = m_UsageSemantic;
        element.m_UsageIndex = usageIndex;
        element.m_NameHash = m_NameHash;
        return element;
    }

    // The GLSL identifier.
    const char* m_Name;
    uint32_t m_NameHash;
    // A ShaderInputFormat.
    uint32_t m_Format;
    // 1 when an integer attribute reads as a normalised value.
    uint8_t m_Normalised;
    // A ShaderInputUsage.
    uint32_t m_UsageSemantic;
    ShaderConstantName m_ConstantName;
};

} // namespace zun::graphics
