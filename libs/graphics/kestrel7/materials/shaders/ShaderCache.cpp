#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/Assert.h"

#include <bit>
#include <cstring>

namespace zun::graphics {

namespace {

constexpr size_t FIRST_SLOT_COUNT = 64;

// The attribute names a program binds, location by location, agree.
bool BindsSameAttributes(const VertexDeclaration& a, const VertexDeclaration& b)
{
    if (a.GetNumElements() != b.GetNumElements()) {
        return false;
    }
    for (uint32_t i = 0; i < a.GetNumElements(); ++i) {
        const char* nameA = a.GetElement(i).m_Name;
        const char* nameB = b.GetElement(i).m_Name;
        if (nameA != nameB && (nameA == nullptr || nameB == nullptr || std::strcmp(nameA, nameB) != 0)) {
            return false;
        }
    }
    return true;
}

} // namespace

ShaderCache::ShaderCache() : ShaderCache(ShaderGeneratorRegistry::Instance()) {}

ShaderCache::ShaderCache(const ShaderGeneratorRegistry& registry) : m_registry(registry)
{
    m_slots.resize(FIRST_SLOT_COUNT);
    m_slotShift = 64 - static_cast<uint32_t>(std::countr_zero(FIRST_SLOT_COUNT));
}

ShaderCache::~ShaderCache() = default;

uint32_t ShaderCache::HashText(const char* text)
{
    uint32_t hash = 0x811c9dc5u;
    for (const char* p = text; *p != '\0'; ++p) {
        hash *= 16777619u;
        hash ^= static_cast<uint8_t>(*p);
    }
    return hash;
}

void ShaderCache::ForceHashesForTesting(std::optional<uint64_t> requestHash, std::optional<uint64_t> sourceHash)
{
    ZUN_ASSERT(m_entries.empty());
    m_forcedRequestHash = requestHash;
    m_forcedSourceHash = sourceHash;
}

void ShaderCache::Insert(std::unique_ptr<Entry> pEntry)
{
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        --m_slotShift;
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.m_pEntry == nullptr) {
                continue;
            }
            size_t i = SlotIndex(slot.m_hash);
            while (m_slots[i].m_pEntry != nullptr) {
                i = (i + 1) & mask;
            }
            m_slots[i] = slot;
        }
    }
    Entry* pNew = pEntry.get();
    m_entries.push_back(std::move(pEntry));
    const uint64_t hash = pNew->m_key.GetHash();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = SlotIndex(hash);; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.m_pEntry == nullptr) {
            slot.m_hash = hash;
            slot.m_pEntry = pNew;
            return;
        }
        if (slot.m_hash == hash) {
            Entry* pLast = slot.m_pEntry;
            while (pLast->m_pNextSameHash != nullptr) {
                pLast = pLast->m_pNextSameHash;
            }
            pLast->m_pNextSameHash = pNew;
            return;
        }
    }
}

std::shared_ptr<Shader> ShaderCache::GetShader(ShaderType type, const EffectManager& effectManager,
                                               const EffectDefines& defines, const VertexDeclaration& declaration,
                                               uint8_t compileFlags, int32_t tag)
{
    const uint64_t hash = m_forcedRequestHash.has_value() ? *m_forcedRequestHash
                                                           : ShaderCacheKey::Hash(type, defines, declaration.GetHash());
    // The probe is written out here: a hit is most of the frames' requests.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = SlotIndex(hash);; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.m_pEntry == nullptr) {
            break;
        }
        if (slot.m_hash == hash) {
            for (const Entry* pEntry = slot.m_pEntry; pEntry != nullptr; pEntry = pEntry->m_pNextSameHash) {
                if (pEntry->m_key.Matches(type, defines, declaration)) {
                    return pEntry->m_shader;
                }
            }
            break;
        }
    }
    return CreateShader(type, effectManager, defines, declaration, hash, compileFlags, tag);
}

const std::shared_ptr<Shader>& ShaderCache::CreateShader(ShaderType type, const EffectManager& effectManager,
                                                         const EffectDefines& defines,
                                                         const VertexDeclaration& declaration, uint64_t hash,
                                                         uint8_t compileFlags, int32_t tag)
{
    // A request outside what the type's generators accept is a fault of the
    // caller's tables.
    const ShaderGenerator* pVertex = m_registry.GetVertexGenerator(type);
    const ShaderGenerator* pPixel = m_registry.GetPixelGenerator(type);
    if (pVertex == nullptr || pPixel == nullptr || !m_registry.Accepts(type, defines)) {
        ZUN_FAIL_NO_MESSAGE();
    }
    std::string vertexText = pVertex->Generate(effectManager, defines);
    std::string pixelText = pPixel->Generate(effectManager, defines);
    const uint64_t sourceHash =
        m_forcedSourceHash.has_value()
            ? *m_forcedSourceHash
            : ShaderCacheKey::Combine(ShaderCacheKey::Combine(0, HashText(vertexText.c_str())),
                                      HashText(pixelText.c_str()));

    auto pEntry = std::make_unique<Entry>(Entry{ShaderCacheKey(type, defines, declaration, hash), nullptr});
    std::vector<Program>& programs = m_programs[sourceHash];
    for (const Program& program : programs) {
        if (program.m_vertexText == vertexText && program.m_pixelText == pixelText &&
            BindsSameAttributes(program.m_shader->GetProgram().GetVertexDeclaration(), declaration)) {
            program.m_shader->ShareWithDefines(effectManager, defines);
            pEntry->m_shader = program.m_shader;
            break;
        }
    }
    if (pEntry->m_shader == nullptr) {
        pEntry->m_shader = std::make_shared<Shader>(type, vertexText, pixelText, sourceHash, defines, declaration,
                                                    effectManager, compileFlags, tag);
        ++m_createdCount;
        programs.push_back(Program{std::move(vertexText), std::move(pixelText), pEntry->m_shader});
    }
    Entry* pStored = pEntry.get();
    Insert(std::move(pEntry));
    return pStored->m_shader;
}

} // namespace zun::graphics
