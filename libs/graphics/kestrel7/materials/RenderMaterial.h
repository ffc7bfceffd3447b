#pragma once
// The material part of every drawable: its blending, alpha test and
// environment settings, and one shader slot per render pass.
//
// Each kind of drawable derives its own material from this one. Copies share
// the slots' Shaders (their reference counts go up), so a copied drawable
// draws with the same programs until its defines change.

#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/vmk/Assert.h"

#include <array>
#include <cstdint>

namespace zun::graphics {

// One of the process-wide blend-mode descriptors; materials compare them by
// address.
struct MaterialBlendMode;
// The definition a material was made from.
struct MaterialDefinition;

// One slot per render-pass type; destroyed from the last to the first.
using ShaderSlots = std::array<ShaderSlot, SCENE_RENDER_PASS_NTYPES>;

class RenderMaterial {
public:
    RenderMaterial() = default;
    RenderMaterial(const RenderMaterial& other) = default;
    RenderMaterial& operator=(const RenderMaterial& other) = default;
    virtual ~RenderMaterial();

    // Empties all ten slots: both define sets zeroed, the Shaders released.
    // The next fetch asks the cache again.
    virtual void ResetShaders();

    ShaderSlot& GetShaderSlot(uint32_t renderPass)
    {
        ZUN_ASSERT(renderPass < SCENE_RENDER_PASS_NTYPES);
        return m_shaderSlots[renderPass];
    }
    const ShaderSlot& GetShaderSlot(uint32_t renderPass) const
    {
        ZUN_ASSERT(renderPass < SCENE_RENDER_PASS_NTYPES);
        return m_shaderSlots[renderPass];
    }

    uint64_t GetMaterialFlags() const { return m_materialFlags; }
    void SetMaterialFlags(uint64_t flags) { m_materialFlags = flags; }
    const MaterialBlendMode* GetBlendMode() const { return m_pBlendMode; }
    void SetBlendMode(const MaterialBlendMode* pBlendMode) { m_pBlendMode = pBlendMode; }
    const MaterialDefinition* GetDefinition() const { return m_pDefinition; }
    void SetDefinition(const MaterialDefinition* pDefinition) { m_pDefinition = pDefinition; }
    uint8_t GetAlphaTestThreshold() const { return m_alphaTestThreshold; }
    void SetAlphaTestThreshold(uint8_t threshold) { m_alphaTestThreshold = threshold; }
    int32_t GetEnvironmentTextureId() const { return m_environmentTextureId; }
    void SetEnvironmentTextureId(int32_t id) { m_environmentTextureId = id; }
    int32_t GetViewportMapMode() const { return m_viewportMapMode; }
    void SetViewportMapMode(int32_t mode) { m_viewportMapMode = mode; }
    // Matched against a view's kind flags: the owner queues work only into
    // views that share a bit with it. Zero until the owner sets it.
    uint32_t GetViewMask() const { return m_viewMask; }
    void SetViewMask(uint32_t mask) { m_viewMask = mask; }

private:
    uint64_t m_materialFlags = 0;
    const MaterialBlendMode* m_pBlendMode = nullptr;
    const MaterialDefinition* m_pDefinition = nullptr;
    uint8_t m_alphaTestThreshold = 0;
    // -1: none.
    int32_t m_environmentTextureId = -1;
    int32_t m_viewportMapMode = -1;
    ShaderSlots m_shaderSlots;
    uint32_t m_viewMask = 0;
};

} // namespace zun::graphics
