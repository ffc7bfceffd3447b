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
    , m_elements(declaration.GetElements(), declaration.GetElements() + declaration.GetNumElements())
{
    m_offsets.reserve(m_elements.size());
    for (uint32_t i = 0; i < declaration.GetNumElements(); ++i) {
        m_offsets.push_back(declaration.GetOffset(i));
    }
}

bool ShaderCacheKey::Matches(ShaderType type, const EffectDefines& defines, const VertexDeclaration& declaration) const
{
    if (type != m_type || !(defines == m_defines) || declaration.GetHash() != m_declarationHash ||
        declaration.GetNumElements() != m_elements.size()) {
        return false;
    }
    for (uint32_t i = 0; i < m_elements.size(); ++i) {
        const VertexElementDesc& own = m_elements[i];
        const VertexElementDesc& other = declaration.GetElement(i);
        if (own.m_Stream != other.m_Stream || own.m_Format != other.m_Format ||
            own.m_Normalised != other.m_Normalised || own.m_UsageSemantic != other.m_UsageSemantic ||
            own.m_UsageIndex != other.m_UsageIndex || m_offsets[i] != declaration.GetOffset(i) ||
            !SameName(own.m_Name, other.m_Name)) {
            return false;
        }
    }
    return true;
}

} // namespace zun::graphics
