#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"

#include "libs/vmk/Assert.h"

#include <utility>

namespace zun::graphics {

ShaderGeneratorRegistry::~ShaderGeneratorRegistry()
{
    for (size_t index = m_entries.size(); index-- > 0;) {
        m_entries[index].m_pPixel = nullptr;
        m_entries[index].m_pVertex = nullptr;
    }
}

ShaderGeneratorRegistry& ShaderGeneratorRegistry::Instance()
{
    static ShaderGeneratorRegistry s_registry;
    return s_registry;
}

void ShaderGeneratorRegistry::Register(ShaderType type, std::unique_ptr<ShaderGenerator> pVertex,
                                       std::unique_ptr<ShaderGenerator> pPixel)
{
    ZUN_ASSERT_MSG(ToIndex(type) < SHADER_TYPE_COUNT, "Shader type %u has no registry entry", ToIndex(type));
    ZUN_ASSERT_MSG(pVertex != nullptr && pPixel != nullptr, "Shader type %u needs both generators", ToIndex(type));
    Entry& entry = m_entries[ToIndex(type)];
    ZUN_ASSERT_MSG(entry.m_pVertex == nullptr, "Shader type %u registered twice", ToIndex(type));
    entry.m_pVertex = std::move(pVertex);
    entry.m_pPixel = std::move(pPixel);
}

const ShaderGeneratorRegistry::Entry* ShaderGeneratorRegistry::Find(ShaderType type) const
{
    if (ToIndex(type) >= SHADER_TYPE_COUNT || m_entries[ToIndex(type)].m_pVertex == nullptr) {
        return nullptr;
    }
    return &m_entries[ToIndex(type)];
}

bool ShaderGeneratorRegistry::IsRegistered(ShaderType type) const
{
    return Find(type) != nullptr;
}

const ShaderGenerator* ShaderGeneratorRegistry::GetVertexGenerator(ShaderType type) const
{
    const Entry* pEntry = Find(type);
    return pEntry != nullptr ? pEntry->m_pVertex.get() : nullptr;
}

const ShaderGenerator* ShaderGeneratorRegistry::GetPixelGenerator(ShaderType type) const
{
    const Entry* pEntry = Find(type);
    return pEntry != nullptr ? pEntry->m_pPixel.get() : nullptr;
}

EffectDefines ShaderGeneratorRegistry::GetRequiredDefines(ShaderType type) const
{
    const Entry* pEntry = Find(type);
    return pEntry != nullptr ? pEntry->m_pVertex->GetRequiredDefines() | pEntry->m_pPixel->GetRequiredDefines()
                             : EffectDefines();
}

EffectDefines ShaderGeneratorRegistry::GetAcceptedDefines(ShaderType type) const
{
    const Entry* pEntry = Find(type);
    return pEntry != nullptr ? pEntry->m_pVertex->GetWrittenDefines() | pEntry->m_pPixel->GetWrittenDefines()
                             : EffectDefines();
}

bool ShaderGeneratorRegistry::Accepts(ShaderType type, const EffectDefines& defines) const
{
    // Without() looks at all 128 bits, so bits past the last define are
    // refused too.
    return IsRegistered(type) && defines.Contains(GetRequiredDefines(type)) &&
           defines.Without(GetAcceptedDefines(type)).IsEmpty();
}

} // namespace zun::graphics
