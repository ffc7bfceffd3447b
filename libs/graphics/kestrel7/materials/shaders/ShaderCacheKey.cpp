#include "libs/graphics/kestrel7/materials/shaders/ShaderCacheKey.h"

#include <cstring>

namespace zun::graphics {

namespace {

bool SameName(const char* a, const char* b)
{
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

} // namespace

ShaderCacheKey::ShaderCacheKey(ShaderType type, const EffectDefines& defines, const VertexDeclaration& declaration,
                               uint64_t hash)
    : m_hash(hash)
    , m_type(type)
    , m_declarationHash(declaration.GetHash())
    , m_defines(defines)
    , m_layoutWords(declaration.GetLayoutWords().begin(), declaration.GetLayoutWords().end())
{
    m_names.reserve(declaration.GetNumElements());
    for (uint32_t i = 0; i < declaration.GetNumElements(); ++i) {
        m_names.push_back(declaration.GetElement(i).m_Name);
    }
}

bool ShaderCacheKey::Matches(ShaderType type, const EffectDefines& defines, const VertexDeclaration& declaration) const
{
    if (type != m_type || !(defines == m_defines) || declaration.GetHash() != m_declarationHash ||
        declaration.GetNumElements() != m_names.size()) {
        return false;
    }
    const auto& words = declaration.GetLayoutWords();
    if (words.size() != m_layoutWords.size() ||
        std::memcmp(words.data(), m_layoutWords.data(), words.size() * sizeof(uint32_t)) != 0) {
        return false;
    }
    for (uint32_t i = 0; i < m_names.size(); ++i) {
        if (!SameName(m_names[i], declaration.GetElement(i).m_Name)) {
            return false;
        }
    }
    return true;
}

} // namespace zun::graphics
