#pragma once
// The shared programs of the engine's renderers, by request: shader type,
// effect defines and vertex declaration.
//
// A request for a known key is one lookup in an open-addressed index of the
// 64-bit request hash, confirmed by the stored key fields. An unknown key
// generates both stages with the type's generators; when another entry
// already generated the same texts (found by their 64-bit hash, confirmed
// by comparing the texts and the attribute names the program binds) the new
// key shares that program, otherwise a new Shader compiles it. The cache
// never evicts: it holds every Shader until it is destroyed. The scene's
// renderer set owns one, and all of it runs on the drawing thread.
//
// A request must lie within its type's defines (every required define, none
// outside the generators' sets); anything else is a fault of our own tables
// and fatal.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCacheKey.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zun {
class VertexDeclaration;
}

namespace zun::graphics {

class EffectManager;
class ShaderGeneratorRegistry;

class ShaderCache {
public:
    // The process's generator registry unless a test brings its own.
    ShaderCache();
    explicit ShaderCache(const ShaderGeneratorRegistry& registry);
    ~ShaderCache();
    ShaderCache(const ShaderCache&) = delete;
    ShaderCache& operator=(const ShaderCache&) = delete;

    // The Shader for the request, created when the key is new. `tag` (the
    // render-pass type, or Shader::TAG_NONE) and `compileFlags` only matter
    // to a Shader created now.
    std::shared_ptr<Shader> GetShader(ShaderType type, const EffectManager& effectManager,
                                      const EffectDefines& defines, const VertexDeclaration& declaration,
                                      uint8_t compileFlags, int32_t tag);

    // Shaders the cache created (shared ones count once).
    uint32_t GetCreatedCount() const { return m_createdCount; }
    // Keys the cache holds.
    size_t GetEntryCount() const { return m_entries.size(); }

    // 32-bit FNV-1 (multiply, then XOR) of a text up to its first zero byte.
    static uint32_t HashText(const char* text);

    // Tests: every request hash, or every source hash, takes this value, so
    // that distinct requests and texts collide.
    void ForceHashesForTesting(std::optional<uint64_t> requestHash, std::optional<uint64_t> sourceHash);

private:
    struct Entry {
        ShaderCacheKey m_key;
        std::shared_ptr<Shader> m_shader;
        // The next entry whose request hash is the same.
        Entry* m_pNextSameHash = nullptr;
    };
    // One generated pair of texts and the Shader compiled from them.
    struct Program {
        std::string m_vertexText;
        std::string m_pixelText;
        std::shared_ptr<Shader> m_shader;
    };
    struct Slot {
        uint64_t m_hash = 0;
        Entry* m_pEntry = nullptr;
    };

    const std::shared_ptr<Shader>& CreateShader(ShaderType type, const EffectManager& effectManager,
                                                const EffectDefines& defines, const VertexDeclaration& declaration,
                                                uint64_t hash, uint8_t compileFlags, int32_t tag);
    void Insert(std::unique_ptr<Entry> pEntry);
    // Fibonacci hashing: the top bits of the product mix all of the hash.
    size_t SlotIndex(uint64_t hash) const { return static_cast<size_t>((hash * 0x9e3779b97f4a7c15ull) >> m_slotShift); }

    const ShaderGeneratorRegistry& m_registry;
    // Open-addressed by request hash, linear probing, a power of two at most
    // half full; entries with the same hash chain from the first.
    std::vector<Slot> m_slots;
    uint32_t m_slotShift = 64;
    std::vector<std::unique_ptr<Entry>> m_entries;
    // Generated texts by source hash.
    std::unordered_map<uint64_t, std::vector<Program>> m_programs;
    uint32_t m_createdCount = 0;
    std::optional<uint64_t> m_forcedRequestHash;
    std::optional<uint64_t> m_forcedSourceHash;
};

} // namespace zun::graphics
