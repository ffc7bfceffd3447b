#pragma once
// What tells two shader requests apart: the shader type, the effect defines
// and the vertex layout (its elements, names compared as text). The 64-bit
// hash only finds candidates; the stored fields decide, so two requests
// whose hashes collide never share an entry.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/SmallContainers.h"

#include <cstddef>
#include <cstdint>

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
    // constant text, so the pointer test settles most of them. Inline: it is
    // most of the cost of a cache hit.
    bool Matches(ShaderType type, const EffectDefines& defines, const VertexDeclaration& declaration) const
    {
        if (type != m_type || !(defines == m_defines) || declaration.GetHash() != m_declarationHash) {
            return false;
        }
        const auto& words = declaration.GetLayoutWords();
        const uint32_t count = declaration.GetNumElements();
        if (words.size() != m_layoutWords.size() || count != m_names.size()) {
            return false;
        }
        // Branch-free: the loops are short and, on a hit, run to the end.
        uint32_t wordDiff = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            wordDiff |= words[i] ^ m_layoutWords[i];
        }
        const VertexElementDesc* pElements = declaration.GetElements();
        uintptr_t nameDiff = 0;
        for (uint32_t i = 0; i < count; ++i) {
            nameDiff |= reinterpret_cast<uintptr_t>(pElements[i].m_Name) ^ reinterpret_cast<uintptr_t>(m_names[i]);
        }
        if (wordDiff != 0) {
            return false;
        }
        return nameDiff == 0 || SameNames(pElements);
    }

private:
    // Names compared as text, for names held at other addresses.
    bool SameNames(const VertexElementDesc* pElements) const;

    uint64_t m_hash;
    ShaderType m_type;
    uint32_t m_declarationHash;
    EffectDefines m_defines;
    // What the declaration records of each element and stream but the
    // names, then the names.
    vmk::small_vector<uint32_t, 24> m_layoutWords;
    vmk::small_vector<const char*, 8> m_names;
};

} // namespace zun::graphics
