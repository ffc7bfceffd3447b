#pragma once
// What tells two shader requests apart: the shader type, the effect defines
// and the vertex layout (its elements, names compared as text). The 64-bit
// hash only finds candidates; the stored fields decide, so two requests
// whose hashes collide never share an entry.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"
#include "libs/hal/render/VertexDeclaration.h"

#include <cstdint>
#include <vector>

namespace zun::graphics {

class ShaderCacheKey {
public:
    ShaderCacheKey(ShaderType type, const EffectDefines& defines, const VertexDeclaration& declaration, uint64_t hash);

    // seed XOR (value + 0x9e3779b9 + (seed << 6) + (seed >> 2)), a 32-bit
    // value zero-extended first.
    static constexpr uint64_t Combine(uint64_t seed, uint64_t value)
    {
        return seed ^ (value + EffectDefines::HASH_CONSTANT + (seed << 6) + (seed >> 2));
    }
    // The request's hash: the defines' hash, then the type, then the
    // declaration's 32-bit hash, each combined from seed 0.
    static constexpr uint64_t Hash(ShaderType type, const EffectDefines& defines, uint32_t declarationHash)
    {
        return Combine(Combine(Combine(0, defines.Hash()), ToIndex(type)), declarationHash);
    }

    uint64_t GetHash() const { return m_hash; }
    ShaderType GetType() const { return m_type; }
    const EffectDefines& GetDefines() const { return m_defines; }

    // Same type, defines and layout. Element names are usually the same
    // constant text, so the pointer test settles most of them.
    bool Matches(ShaderType type, const EffectDefines& defines, const VertexDeclaration& declaration) const;

private:
    uint64_t m_hash;
    ShaderType m_type;
    uint32_t m_declarationHash;
    EffectDefines m_defines;
    // What the declaration records of each element and stream but the
    // names, then the names.
    std::vector<uint32_t> m_layoutWords;
    std::vector<const char*> m_names;
};

} // namespace zun::graphics
