#include "libs/graphics/kestrel7/materials/shaders/ShaderCacheKey.h"

#include <cstring>

namespace zun::graphics {

bool ShaderCacheKey::SameNames(const VertexElementDesc* pElements) const
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        const char* a = pElements[i].m_Name;
        const char* b = m_names[i];
        if (a != b && (a == nullptr || b == nullptr || std::strcmp(a, b) != 0)) {
            return false;
        }
    }
    return true;
}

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

} // namespace zun::graphics
