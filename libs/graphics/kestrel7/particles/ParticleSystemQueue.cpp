// How a particle system measures its particles and queues itself into the
// passes of a view, and the render item it queues.

#include "libs/graphics/kestrel7/effects/ScatteringEffect.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/graphics/kestrel7/particles/ParticleRenderItem.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/graphics/kestrel7/particles/ParticleSystemRenderer.h"
#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/RenderItemPool.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/vmk/Assert.h"

#include <cfloat>

namespace zun::graphics {

namespace {

using D = EffectDefine;

// Compile flags of the slots' fetches: threaded and asynchronous.
constexpr uint8_t COMPILE_THREADED_ASYNC = 3;
// Tags of the fetches and of the keys.
constexpr int32_t SHADOW_SHADER_TAG = 0;
constexpr int32_t COLOUR_SHADER_TAG = 4;
constexpr uint8_t KEY_TAG = 2;

void SetIf(EffectDefines& defines, EffectDefine define, bool on)
{
    if (on) {
        defines.Set(define);
    } else {
        defines.Reset(define);
    }
}

RenderItemPool<ParticleRenderItem>& ItemPool()
{
    static RenderItemPool<ParticleRenderItem> s_pool(ParticleRenderItem::POOL_CAPACITY);
    return s_pool;
}

const MaterialSettingsTable& NoMaterials()
{
    static const MaterialSettingsTable s_empty{};
    return s_empty;
}

uint16_t ShaderId(const ShaderSlot& slot)
{
    return slot.GetShader() != nullptr ? slot.GetShader()->GetId() : 0;
}

} // namespace

void ParticleSystem::PrepareColourPass(ShaderSlot& slot, RendererSet& renderers, SceneEffects& effects)
{
    const EffectDefines& scene = effects.GetEnabledDefines();
    bool scattering = false;
    if (scene.Test(D::VOLUMETRIC_SCATTERING)) {
        const auto* pScattering = static_cast<const ScatteringEffect*>(effects.GetEffect(D::VOLUMETRIC_SCATTERING));
        scattering = pScattering != nullptr && !ScatteringEffect::IsInactive(*pScattering, scene);
    }
    EffectDefines requested = slot.GetRequestedDefines();
    SetIf(requested, D::SUNLIGHT_DIRECT_LIGHTING, scattering || scene.Test(D::LIGHT_SCATTERING));
    SetIf(requested, D::SUNLIGHT_SHADOWS, scattering);
    SetIf(requested, D::VIEWPORTMAP, m_viewportMapId != -1);
    slot.SetRequestedDefines(requested);
    // A viewport map of its own (ids -2 and below) replaces the atmosphere
    // and the fog for this draw only: the request keeps them for when the
    // map changes.
    if (m_viewportMapId <= -2) {
        requested.Reset(D::LIGHT_SCATTERING);
        requested.Reset(D::FOG_DISTANCE);
    }
    EffectDefines current = scene & requested;
    if (!renderers.IsHdrScaleEnabled()) {
        current.Reset(D::HDR_SCALE);
    }
    SetIf(current, D::SOFT_PARTICLES,
          (m_materialFlags & MATERIAL_SOFT_PARTICLES) != 0 && scene.Test(D::SOFT_PARTICLES) &&
              scene.Test(D::REFRACTION));
    slot.SetEffectiveDefines(current);
    slot.GetReadyShader(effects, renderers.GetShaderCache(), ShaderType::PARTICLE,
                        ParticleSystemRenderer::GetVertexDeclaration(), COLOUR_SHADER_TAG, COMPILE_THREADED_ASYNC);
}

void ParticleSystem::AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                                     SceneEffects& effects)
{
    // 1. Whether the system takes part at all.
    if (m_hidden || !view.MatchesViewMask(m_material.GetViewMask())) {
        return;
    }
    // 2-4. Depths and back-to-front order; nothing to draw without a
    // particle at a non-zero depth.
    if (!PrepareParticles(view.viewMatrix)) {
        return;
    }
    // 5. The material, after an emitter joined.
    const MaterialSettingsTable* pMaterials = m_particleManager->GetMaterialTable();
    UpdateMaterialIfDirty(pMaterials != nullptr ? *pMaterials : NoMaterials(), m_particleManager->GetAtlasManager());

    // 6. The key's depth and the item's box.
    const float drawDepth = (m_nearestDepth + m_farthestDepth) / 2.0f;
    const OrientedBox box = m_bounds.ToOrientedBox();
    const EffectDefines& scene = effects.GetEnabledDefines();

    const auto append = [&](uint32_t pass, int32_t keyType, const ShaderSlot& slot) {
        const DrawableSortKey key = MakeDrawableSortKey(keyType, KEY_TAG, drawDepth, 0, ShaderId(slot));
        ParticleRenderItem* pItem = ParticleRenderItem::Create(box, uint32_t(GetDrawFlags()), drawDepth, this);
        queues.GetQueue(pass, QUEUE_INDEX).Append(key, pItem, this);
    };

    // 7. One item per pass that particles draw in.
    for (const SceneRenderPass* pPass : view.renderPasses) {
        ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
        const uint32_t pass = pPass->type;
        switch (pass) {
            case RENDER_PASS_SHADOW_MAP: {
                if ((GetDrawFlags() & 1) == 0 || !scene.Test(D::TRANSLUCENT_SHADOWS)) {
                    break;
                }
                ShaderSlot& slot = m_material.GetShaderSlot(pass);
                slot.SetEffectiveDefines(scene & slot.GetRequestedDefines());
                slot.GetReadyShader(effects, renderers.GetShaderCache(), ShaderType::PARTICLE_SHADOW,
                                    ParticleSystemRenderer::GetVertexDeclaration(), SHADOW_SHADER_TAG,
                                    COMPILE_THREADED_ASYNC);
                append(pass, SORT_KEY_TAG_DEPTH_FAR_FIRST, slot);
                break;
            }
            case RENDER_PASS_REFLECTION:
            case RENDER_PASS_MAIN: {
                ShaderSlot& slot = m_material.GetShaderSlot(pass);
                PrepareColourPass(slot, renderers, effects);
                append(pass, queues.GetQueue(pass, QUEUE_INDEX).GetKeyType(), slot);
                break;
            }
            case RENDER_PASS_OPAQUE:
            case RENDER_PASS_QUERY_DEPTH:
                break;
            default:
                ZUN_FAIL("Unsupported render pass");
        }
    }
}

ParticleRenderItem::ParticleRenderItem(const OrientedBox& box, uint32_t drawFlags, float drawDepth,
                                       ParticleSystem* pSystem)
    : m_box(box), m_drawFlags(drawFlags), m_drawDepth(drawDepth), m_pSystem(pSystem)
{
}

ParticleRenderItem* ParticleRenderItem::Create(const OrientedBox& box, uint32_t drawFlags, float drawDepth,
                                               ParticleSystem* pSystem)
{
    return ItemPool().Create(box, drawFlags, drawDepth, pSystem);
}

int32_t ParticleRenderItem::GetPooledCount()
{
    return ItemPool().GetNumPooled();
}

void ParticleRenderItem::Release()
{
    ItemPool().Release(this);
}

void ParticleRenderItem::Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
                              uint32_t renderPassType, SceneEffects& effects)
{
    auto* pRenderer = static_cast<ParticleSystemRenderer*>(GetRenderer(renderers));
    ZUN_ASSERT_MSG(pRenderer != nullptr, "No particle renderer in the renderer set");
    pRenderer->Render(*this, renderers.GetContext(), drawCallState, view, renderPassType, effects);
}

KindRenderer* ParticleRenderItem::GetRenderer(RendererSet& renderers)
{
    return renderers.GetKindRenderer(RendererKind::PARTICLES);
}

} // namespace zun::graphics
