#pragma once
// The vertex and pixel generator of every shader type, indexed by type.
//
// Filled at start-up, in type order, before any shader cache asks for a
// program, and unchanged afterwards, so lookups need no lock. The registry
// owns its generators and destroys them at process exit in reverse order
// (pixel before vertex, the last type first).
//
// A request for a type must contain the required defines of both its
// generators and lie within the union of their four sets; anything else is
// a broken invariant of the caller (the cache refuses it).

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"

#include <array>
#include <memory>

namespace zun::graphics {

class ShaderGeneratorRegistry {
public:
    ShaderGeneratorRegistry() = default;
    ~ShaderGeneratorRegistry();
    ShaderGeneratorRegistry(const ShaderGeneratorRegistry&) = delete;
    ShaderGeneratorRegistry& operator=(const ShaderGeneratorRegistry&) = delete;

    // The process's registry.
    static ShaderGeneratorRegistry& Instance();

    // Start-up: both generators of `type`. A type outside 0-24, a type
    // registered twice or a missing generator is fatal.
    void Register(ShaderType type, std::unique_ptr<ShaderGenerator> pVertex, std::unique_ptr<ShaderGenerator> pPixel);

    bool IsRegistered(ShaderType type) const;
    // Null for a type without generators (or outside 0-24).
    const ShaderGenerator* GetVertexGenerator(ShaderType type) const;
    const ShaderGenerator* GetPixelGenerator(ShaderType type) const;

    // The defines every request for `type` contains: both generators'
    // required sets.
    EffectDefines GetRequiredDefines(ShaderType type) const;
    // The defines a request for `type` may contain: the union of all four
    // sets.
    EffectDefines GetAcceptedDefines(ShaderType type) const;
    // Whether `defines` is a valid request for `type`: a registered type,
    // every required define present and none outside the accepted ones.
    bool Accepts(ShaderType type, const EffectDefines& defines) const;

private:
    struct Entry {
        std::unique_ptr<ShaderGenerator> m_pVertex;
        std::unique_ptr<ShaderGenerator> m_pPixel;
    };

    const Entry* Find(ShaderType type) const;

    std::array<Entry, SHADER_TYPE_COUNT> m_entries;
};

} // namespace zun::graphics
