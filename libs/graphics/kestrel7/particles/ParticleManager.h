#pragma once
// Owns the emitter and effector definition tables that particle sources
// index, and knows every live particle system (each system registers itself
// on construction and leaves on destruction). The scene's renderer set owns
// the manager. Main thread only.

#include "libs/graphics/kestrel7/particles/ParticleDefinitions.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zun::graphics {

class ParticleSystem;
class TextureAtlasManager;
struct MaterialSettingsTable;

class ParticleManager {
public:
    ParticleManager() = default;
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    std::span<const ParticleEmitterDefinition> GetEmitterDefinitions() const { return m_emitterDefinitions; }
    std::span<const ParticleEffectorDefinition> GetEffectorDefinitions() const { return m_effectorDefinitions; }
    void SetEmitterDefinitions(std::vector<ParticleEmitterDefinition> definitions)
    {
        m_emitterDefinitions = std::move(definitions);
    }
    void SetEffectorDefinitions(std::vector<ParticleEffectorDefinition> definitions)
    {
        m_effectorDefinitions = std::move(definitions);
    }
    // Null past the table's end.
    const ParticleEmitterDefinition* FindEmitterDefinition(uint32_t index) const
    {
        return index < m_emitterDefinitions.size() ? &m_emitterDefinitions[index] : nullptr;
    }
    const ParticleEffectorDefinition* FindEffectorDefinition(uint32_t index) const
    {
        return index < m_effectorDefinitions.size() ? &m_effectorDefinitions[index] : nullptr;
    }

    // Copied by every emitter at construction.
    uint64_t GetEmitterValue() const { return m_emitterValue; }
    void SetEmitterValue(uint64_t value) { m_emitterValue = value; }

    // The scene's material table and atlas manager, with which a system
    // refreshes its material when it queues; either may be null (no table:
    // every material is the default record; no atlas manager: no atlas).
    const MaterialSettingsTable* GetMaterialTable() const { return m_pMaterials; }
    TextureAtlasManager* GetAtlasManager() const { return m_pAtlasManager; }
    void SetMaterialSources(const MaterialSettingsTable* pMaterials, TextureAtlasManager* pAtlasManager)
    {
        m_pMaterials = pMaterials;
        m_pAtlasManager = pAtlasManager;
    }

    const std::vector<ParticleSystem*>& GetSystems() const { return m_systems; }
    void AddSystem(ParticleSystem* system) { m_systems.push_back(system); }
    // Swaps with the last and pops.
    void RemoveSystem(ParticleSystem* system);

private:
    std::vector<ParticleEmitterDefinition> m_emitterDefinitions;
    std::vector<ParticleEffectorDefinition> m_effectorDefinitions;
    std::vector<ParticleSystem*> m_systems;
    uint64_t m_emitterValue = 0;
    const MaterialSettingsTable* m_pMaterials = nullptr;
    TextureAtlasManager* m_pAtlasManager = nullptr;
};

} // namespace zun::graphics
