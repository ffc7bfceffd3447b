// How a geometry batch instance asks for its shaders and queues itself into
// the passes of a view, and the render item it queues.

#include "libs/graphics/kestrel7/effects/FogDistanceEffect.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstanceDrawing.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderItem.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/RenderItemPool.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zun::graphics {

namespace {

using D = EffectDefine;

// Compile flags of the slots' fetches: threaded and asynchronous, the
// minimap pass threaded only (its first poll waits).
constexpr uint8_t COMPILE_THREADED_ASYNC = 3;
constexpr uint8_t COMPILE_THREADED = 1;

constexpr uint32_t VIEW_MASK_ALL_PASSES = 0x33D;

const EffectDefines MAIN_PASS_DEFINES{
    D::DEBUG_WIREFRAME, D::DEBUG_ALBEDO, D::DEBUG_NORMALS, D::DEBUG_TANGENTS, D::DEBUG_BITANGENTS,
    D::DEBUG_FRESNEL, D::DEBUG_SUNLIGHT_SHADOW_CASCADE, D::GAMMA_CORRECT_INPUTS, D::DEBUG_EMISSIVE_MAP,
    D::DEBUG_EMISSIVE_SCALE, D::DEBUG_SPECULAR_MAP, D::DEBUG_POINTLIGHTS, D::DEBUG_POINTLIGHTS_SPECULAR,
    D::DEBUG_GEOMETRY_INSTANCE_COLOUR, D::DEBUG_VERTEX_BONE_COLOUR, D::DEBUG_TEXEL_DENSITY, D::DEBUG_KS7_EMISSIVE,
    D::DEBUG_KS7_ROUGHNESS, D::DEBUG_KS7_METALNESS, D::VIEW_TRANSFORMS, D::VIEWPORTLOOKUPSCALE,
    D::SUNLIGHT_DIRECT_LIGHTING, D::VERTEX_COLOUR, D::TINT, D::IRRADIANCE_LIGHTING, D::AMBIENT_LIGHTING,
    D::DIFFUSE_LIGHTING, D::SPECULAR_LIGHTING, D::ALBEDO_LIGHTING, D::SUNLIGHT_SHADOWS,
    D::SUNLIGHT_SHADOWS_CASCADE_TEXTURE_SELECTION, D::SHADOWS_QUALITY_LOW, D::SHADOWS_QUALITY_MED,
    D::SHADOWS_QUALITY_HIGH, D::SHADOWS_QUALITY_ULTRA, D::POINT_LIGHT_SHADOWS, D::TRANSLUCENT_SHADOWS,
    D::DEFERRED_SHADOWS, D::TEXTURE_ALBEDO_GLOBAL, D::TEXTURE_ALPHA_USAGE, D::LIGHT_SCATTERING,
    D::SKYBOX_LIGHT_SCATTERING, D::VOLUMETRIC_SCATTERING, D::SSAO, D::FOG_DISTANCE, D::GOURAUD_SHADING,
    D::NORMAL_MAP, D::COMPRESSED_NORMALS, D::HDR_SCALE, D::FORCE_OPAQUE, D::CAUSTICS, D::CAUSTICS_OVERWATER,
    D::REFRACTION, D::PER_FRAGMENT_TANGENTS, D::ETC_CHANNEL_SWIZZLE, D::STIPPLE_CLIP_PLANE_FADE};

const EffectDefines OPAQUE_PASS_DEFINES{D::TEXTURE_ALBEDO_GLOBAL, D::NORMAL_MAP, D::COMPRESSED_NORMALS,
                                        D::ETC_CHANNEL_SWIZZLE, D::VIEW_TRANSFORMS, D::DEPTH_ONLY_GEOMETRY_PASS,
                                        D::VIEWPORTLOOKUPSCALE, D::STIPPLE_CLIP_PLANE_FADE};

const EffectDefines MINIMAP_PASS_DEFINES{
    D::DEBUG_WIREFRAME, D::DEBUG_ALBEDO, D::DEBUG_NORMALS, D::DEBUG_TANGENTS, D::DEBUG_BITANGENTS,
    D::DEBUG_SUNLIGHT_SHADOW_CASCADE, D::DEBUG_EMISSIVE_MAP, D::DEBUG_SPECULAR_MAP, D::DEBUG_POINTLIGHTS,
    D::DEBUG_POINTLIGHTS_SPECULAR, D::DEBUG_GEOMETRY_INSTANCE_COLOUR, D::DEBUG_VERTEX_BONE_COLOUR,
    D::DEBUG_KS7_EMISSIVE, D::DEBUG_KS7_ROUGHNESS, D::DEBUG_KS7_METALNESS, D::VIEW_TRANSFORMS,
    D::SUNLIGHT_DIRECT_LIGHTING, D::VERTEX_COLOUR, D::TINT, D::AMBIENT_LIGHTING, D::DIFFUSE_LIGHTING,
    D::SPECULAR_LIGHTING, D::ALBEDO_LIGHTING, D::TEXTURE_ALBEDO_GLOBAL, D::TEXTURE_ALPHA_USAGE,
    D::PER_FRAGMENT_TANGENTS, D::ETC_CHANNEL_SWIZZLE};

void SetIf(EffectDefines& defines, EffectDefine define, bool on)
{
    if (on) {
        defines.Set(define);
    } else {
        defines.Reset(define);
    }
}

// The pool, made on first use. Every queued item comes back through Release,
// so the reference sits behind a pointer that is constant-initialised: only
// the first calls go through the static's initialisation guard. Atomic,
// because threads may make their first call together (an acquire load is a
// plain load here).
constinit std::atomic<RenderItemPool<GeometryBatchRenderItem>*> s_pItemPool{nullptr};

RenderItemPool<GeometryBatchRenderItem>& MakeItemPool()
{
    static RenderItemPool<GeometryBatchRenderItem> s_pool(GeometryBatchRenderItem::POOL_CAPACITY);
    s_pItemPool.store(&s_pool, std::memory_order_release);
    return s_pool;
}

inline RenderItemPool<GeometryBatchRenderItem>& ItemPool()
{
    RenderItemPool<GeometryBatchRenderItem>* pPool = s_pItemPool.load(std::memory_order_acquire);
    return pPool != nullptr ? *pPool : MakeItemPool();
}

// The colours of the five levels under LOD colouring.
constexpr float LOD_COLOURS[5][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};

} // namespace

void GeometryBatchInstance::SetupShaderSlots(bool animated, int32_t deviceFeatureLevel)
{
    const uint64_t material = GetMaterialFlags();
    const bool ks7 = (material & MATERIAL_KS7) != 0;
    const bool atlas = GetTextureAtlasReference() != nullptr;
    const bool blended = GetBlendMode() != 0;

    EffectDefines main = MAIN_PASS_DEFINES;
    SetIf(main, D::KS7_MATERIAL, ks7);
    SetIf(main, D::TEXTURE_ATLAS, atlas);
    main.Set(D::POINT_LIGHTING);
    SetIf(main, D::POINT_LIGHTING_VERTEX_DATA, (material & MATERIAL_POINT_LIGHT_VERTEX_DATA) != 0);
    SetIf(main, D::POINT_LIGHTING_SPECULAR, ks7);
    SetIf(main, D::ANIMATION_VERTEX, animated);
    SetIf(main, D::GLOBAL_ENVIRONMENTMAPPING, deviceFeatureLevel > 2);
    SetIf(main, D::STIPPLE_TRANSPARENCY_CUTOUT, (material & MATERIAL_STIPPLE_CUTOUT) != 0);
    m_material.GetShaderSlot(RENDER_PASS_MAIN).SetRequestedDefines(main);
    EffectDefines reflection = main;
    reflection.Set(D::CLIP_PLANE);
    m_material.GetShaderSlot(RENDER_PASS_REFLECTION).SetRequestedDefines(reflection);

    EffectDefines opaque = OPAQUE_PASS_DEFINES;
    SetIf(opaque, D::TEXTURE_ATLAS, atlas);
    SetIf(opaque, D::KS7_MATERIAL, ks7);
    SetIf(opaque, D::ANIMATION_VERTEX, animated);
    SetIf(opaque, D::STIPPLE_TRANSPARENCY_CUTOUT, (material & MATERIAL_STIPPLE_CUTOUT) != 0);
    SetIf(opaque, D::VERTEX_COLOUR, blended);
    m_material.GetShaderSlot(RENDER_PASS_OPAQUE).SetRequestedDefines(opaque);

    EffectDefines query{D::TEXTURE_ALBEDO_GLOBAL, D::VIEW_TRANSFORMS};
    SetIf(query, D::TEXTURE_ATLAS, atlas);
    SetIf(query, D::KS7_MATERIAL, ks7);
    SetIf(query, D::ANIMATION_VERTEX, animated);
    SetIf(query, D::VERTEX_COLOUR, blended);
    m_material.GetShaderSlot(RENDER_PASS_QUERY_DEPTH).SetRequestedDefines(query);

    EffectDefines shadow{D::POINT_LIGHT_SHADOWS_PASS, D::TEXTURE_ALPHA_USAGE, D::VIEW_TRANSFORMS};
    SetIf(shadow, D::KS7_MATERIAL, ks7);
    SetIf(shadow, D::TEXTURE_ATLAS, atlas && blended);
    SetIf(shadow, D::ANIMATION_VERTEX, animated);
    SetIf(shadow, D::VERTEX_COLOUR, blended);
    m_material.GetShaderSlot(RENDER_PASS_SHADOW_MAP).SetRequestedDefines(shadow);

    EffectDefines minimap = MINIMAP_PASS_DEFINES;
    SetIf(minimap, D::KS7_MATERIAL, ks7);
    SetIf(minimap, D::TEXTURE_ATLAS, atlas);
    m_material.GetShaderSlot(RENDER_PASS_MINIMAP).SetRequestedDefines(minimap);

    EffectDefines stages{D::TEXTURE_ALBEDO_GLOBAL, D::VIEW_TRANSFORMS, D::VIEWPORTLOOKUPSCALE};
    SetIf(stages, D::KS7_MATERIAL, ks7);
    SetIf(stages, D::TEXTURE_ATLAS, atlas);
    SetIf(stages, D::ANIMATION_VERTEX, animated);
    SetIf(stages, D::VERTEX_COLOUR, blended);
    m_material.GetShaderSlot(RENDER_PASS_GEOMETRY_STAGES).SetRequestedDefines(stages);

    SetViewMask(VIEW_MASK_ALL_PASSES);
}

void GeometryBatchInstance::AddToRenderPasses(SceneRenderQueues& queues, RendererSet& renderers,
                                              const SceneViewData& view, SceneEffects& effects,
                                              const ModelVisibilityList* pVisibility, uint8_t instanceIndex)
{
    ZUN_ASSERT(m_pOwner != nullptr);
    const Model& model = *m_pOwner;
    GeometryBatch& batch = GetBatch();
    const GeometryDrawSettings& settings = GeometryDrawSettings::Get();
    const uint64_t material = GetMaterialFlags();
    const EffectDefines& scene = effects.GetEnabledDefines();

    // 1. Whether the instance takes part at all.
    if (!view.MatchesViewMask(GetViewMask()) || (material & MATERIAL_NOT_DRAWN) != 0) {
        return;
    }
    const bool globalAlbedo = scene.Test(D::TEXTURE_ALBEDO_GLOBAL);
    if ((m_material.m_visibility == MaterialVisibility::ONLY_WITH_GLOBAL_ALBEDO && !globalAlbedo) ||
        (m_material.m_visibility == MaterialVisibility::ONLY_WITHOUT_GLOBAL_ALBEDO && globalAlbedo)) {
        return;
    }

    // 2. The alpha path.
    const float fade = model.GetFade();
    const bool alphaPath = ((fade < 0.0f || std::isnan(fade)) && scene.Test(D::TRANSITIONS)) ||
                           GetBlendMode() == BLEND_MODE_ALPHA;
    const bool blended = alphaPath || GetBlendMode() != 0;
    const bool animationActive = m_pAnimationState != nullptr;
    const bool hasBones = batch.GetBoneCount() > 1;

    // 3. Bounds and depths, from the model's bounds on the alpha path.
    const auto measure = [&](const AABB& local, OrientedBox& box, float& nearest, float& farthestSquared) {
        box = local.IsValid() ? local.ToOrientedBox() : OrientedBox(AABB(Vector3(), Vector3()));
        box.Transform(model.GetWorldTransform());
        const AABB world = box.GetAABB();
        const Vector3 farthest = world.GetFarthestCorner(view.cameraPosition);
        farthestSquared = (farthest - view.cameraPosition).LengthSquared();
        nearest = INFINITY;
        for (int corner = 0; corner < BOX_CORNER_NTYPES; ++corner) {
            nearest = std::min(nearest, view.GetViewDepth(world.GetCorner(static_cast<BoxCorner>(corner))));
        }
    };
    OrientedBox box;
    float nearest = 0.0f;
    float farthestSquared = 0.0f;
    measure(alphaPath ? model.GetAABB() : batch.GetBounds(), box, nearest, farthestSquared);
    const float depth = std::max(nearest, 0.0f);

    // 4. The queue of the ordinary passes.
    uint32_t queueIndex = GetBlendMode();
    if (alphaPath) {
        queueIndex = 2;
    } else if (scene.Test(D::REFRACTION) && m_material.IsRefracting()) {
        queueIndex = 5;
    }

    const bool atlas = GetTextureAtlasReference() != nullptr && !settings.noAtlasTexturing;
    const int32_t* pFirstTag = m_parts.empty() ? nullptr : &m_parts.front().m_partTag;
    const int32_t numLods = std::max(batch.GetNumLods(), 1);
    const VertexDeclaration& declaration = GeometryBatch::GetVertexDeclaration();
    const ModelVisibilityList* pItemVisibility =
        (pVisibility != nullptr && !pVisibility->GetEntries().empty()) ? pVisibility : nullptr;
    bool lodsChosen = false;

    const auto animationVertex = [&]() { return hasBones || (blended && animationActive); };

    // Fetches the slot's shader for its adjusted defines and queues an item.
    const auto queue = [&](uint32_t pass, ShaderType type, uint8_t tag, uint8_t sequence, int32_t lod,
                           uint32_t queueIndexOfItem, const OrientedBox& itemBox, float itemDepth, bool tintStage,
                           uint8_t compileFlags) {
        ShaderSlot& slot = m_material.GetShaderSlot(pass);
        slot.GetReadyShader(effects, renderers.GetShaderCache(), type, declaration, static_cast<int32_t>(pass),
                            compileFlags);
        RenderQueue& target = queues.GetQueue(pass, queueIndexOfItem);
        const DrawableSortKey key =
            MakeDrawableSortKey(target.GetKeyType(), tag, itemDepth, sequence, slot.GetShader()->GetId());
        GeometryBatchRenderItem* pItem = CreateRenderItem(itemBox, itemDepth, pItemVisibility, lod, tintStage);
        target.Append(key, pItem, this);
    };

    // The depth rule of passes 3 and 9.
    const auto depthRule = [&](uint32_t pass) {
        ShaderSlot& slot = m_material.GetShaderSlot(pass);
        EffectDefines requested = slot.GetRequestedDefines();
        SetIf(requested, D::NORMAL_MAP, (material & (MATERIAL_KS7 | MATERIAL_BATCH_FLAG_5)) != 0);
        slot.SetRequestedDefines(requested);
        EffectDefines current = scene & requested;
        SetIf(current, D::ALPHA_ENABLED, blended);
        SetIf(current, D::ANIMATION_VERTEX, animationVertex());
        SetIf(current, D::TEXTURE_ATLAS,
              atlas && ((material & (MATERIAL_KS7 | MATERIAL_BATCH_FLAG_5)) != 0 || blended));
        slot.SetEffectiveDefines(current);
    };

    for (const SceneRenderPass* pPass : view.renderPasses) {
        ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
        const uint32_t pass = pPass->type;
        ZUN_ASSERT_MSG(pass < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");

        // Levels of detail, chosen in the opaque and main passes.
        if ((pass == RENDER_PASS_OPAQUE || pass == RENDER_PASS_MAIN) && !lodsChosen &&
            !scene.Test(D::PAUSE_MODEL_LOD)) {
            lodsChosen = true;
            if (!scene.Test(D::MODEL_LOD)) {
                m_lodLevels = {0, 0, 0};
            } else if (scene.Test(D::FORCE_LOW_MODEL_LOD)) {
                m_lodLevels[0] = std::min(numLods - 1, 4);
            } else {
                Vector3 centre;
                float radius = 0.0f;
                box.GetBoundingSphere(centre, radius);
                const float size = SphereProjectedSize(centre, radius, view.viewMatrix, view.projectionMatrix);
                const auto& records = ModelLodSettings::Get();
                for (int32_t k = 0; k < ModelLodSettings::COUNT; ++k) {
                    m_lodLevels[size_t(k)] = SelectLodLevel(records[size_t(k)], nearest, radius, size, numLods);
                }
            }
        }

        switch (pass) {
            case RENDER_PASS_SHADOW_MAP: {
                if ((material & MATERIAL_CASTS_SHADOWS) == 0 || (GetDrawFlags() & DRAW_CASTS_SHADOWS) == 0) {
                    break;
                }
                ShaderSlot& slot = m_material.GetShaderSlot(pass);
                EffectDefines requested = slot.GetRequestedDefines();
                if ((material & MATERIAL_KS7) == 0 && (material & ((1u << 1) | (1u << 3))) != 0) {
                    requested.Reset(D::TEXTURE_ATLAS);
                }
                SetIf(requested, D::POINT_LIGHT_SHADOWS_PASS, scene.Test(D::POINT_LIGHT_SHADOWS_PASS));
                slot.SetRequestedDefines(requested);
                EffectDefines current = scene & requested;
                SetIf(current, D::ALPHA_ENABLED, blended);
                SetIf(current, D::TEXTURE_ALPHA_USAGE, blended);
                SetIf(current, D::ANIMATION_VERTEX, animationVertex());
                slot.SetEffectiveDefines(current);
                const ShaderType type = scene.Test(D::POINT_LIGHT_SHADOWS_PASS)
                                            ? ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW
                                            : ShaderType::MODEL_GEOMETRY_SHADOW;
                queue(pass, type, 2, 0, m_lodLevels[1], queueIndex, box, depth, false, COMPILE_THREADED_ASYNC);
                break;
            }
            case RENDER_PASS_REFLECTION:
            case RENDER_PASS_MAIN: {
                ShaderSlot& slot = m_material.GetShaderSlot(pass);
                EffectDefines requested = slot.GetRequestedDefines();
                // The point-light index lookup is the scene's; without it no
                // lights reach the instance.
                requested.Reset(D::POINT_LIGHTING);
                requested.Reset(D::POINT_LIGHTING_VERTEX_DATA);
                SetIf(requested, D::ANIMATION_VERTEX, animationActive || hasBones);
                const Vector4& fallback = model.GetTintFallbackColour();
                SetIf(requested, D::TINT, fallback.x != 0.0f || fallback.y != 0.0f || fallback.z != 0.0f ||
                                              fallback.w != 0.0f);
                const bool refraction = scene.Test(D::REFRACTION) && m_material.IsRefracting();
                SetIf(requested, D::REFRACTION, refraction);
                SetIf(requested, D::NORMAL_MAP, (material & (MATERIAL_KS7 | MATERIAL_BATCH_FLAG_5)) != 0);
                bool fog = scene.Test(D::SPECULAR_LIGHTING) || scene.Test(D::LIGHT_SCATTERING);
                if (!fog && scene.Test(D::FOG_DISTANCE)) {
                    const auto* pFog = static_cast<const FogDistanceEffect*>(effects.GetEffect(D::FOG_DISTANCE));
                    fog = pFog != nullptr && FogDistanceEffect::IsBeyond(*pFog, farthestSquared);
                }
                SetIf(requested, D::FOG_DISTANCE, fog);
                // The scattering and shadow effects that decide these are the
                // scene's; an instance asks for none without them.
                requested.Reset(D::VOLUMETRIC_SCATTERING);
                requested.Reset(D::SUNLIGHT_SHADOWS);
                requested.Reset(D::DEFERRED_SHADOWS);
                requested.Reset(D::TRANSLUCENT_SHADOWS);
                requested.Reset(D::POINT_LIGHT_SHADOWS);
                const int32_t viewportMode = m_material.GetViewportMapMode();
                SetIf(requested, D::VIEWPORTMAP, viewportMode != -1);
                if (viewportMode < -1) {
                    requested.Reset(D::LIGHT_SCATTERING);
                    requested.Reset(D::VOLUMETRIC_SCATTERING);
                    requested.Reset(D::FOG_DISTANCE);
                }
                SetIf(requested, D::SSAO, !refraction && !alphaPath);
                slot.SetRequestedDefines(requested);

                EffectDefines current = scene & requested;
                SetIf(current, D::TEXTURE_ATLAS, atlas);
                SetIf(current, D::ALPHA_ENABLED, blended);
                SetIf(current, D::TEXTURE_ALPHA_USAGE,
                      GetBlendMode() == 1 || (material & MATERIAL_TEXTURE_ALPHA_MASK) != 0);
                if (settings.lodColouring) {
                    ZUN_ASSERT(settings.lodColourSelector >= 0 && settings.lodColourSelector < 3);
                    const int32_t level = m_lodLevels[size_t(settings.lodColourSelector)];
                    ZUN_ASSERT_MSG(level >= 0 && level <= 4, "Unsupported LOD level");
                    current.Set(D::DEBUG_GEOMETRY_INSTANCE_COLOUR);
                    m_debugColour = {LOD_COLOURS[level][0], LOD_COLOURS[level][1], LOD_COLOURS[level][2], 1.0f};
                }
                SetIf(current, D::HDR_SCALE,
                      (material & MATERIAL_BATCH_FLAG_4) != 0 && renderers.IsHdrScaleEnabled());
                slot.SetEffectiveDefines(current);
                const int32_t lod = pass == RENDER_PASS_MAIN ? m_lodLevels[0] : m_lodLevels[2];
                queue(pass, ShaderType::MODEL_GEOMETRY, 2, ColourSequence(pFirstTag, instanceIndex), lod, queueIndex,
                      box, depth, false, COMPILE_THREADED_ASYNC);
                break;
            }
            case RENDER_PASS_OPAQUE:
                depthRule(pass);
                queue(pass, ShaderType::MODEL_GEOMETRY_DEPTH, 2, PartSequence(pFirstTag), m_lodLevels[0], queueIndex,
                      box, depth, false, COMPILE_THREADED_ASYNC);
                break;
            case RENDER_PASS_MINIMAP: {
                ShaderSlot& slot = m_material.GetShaderSlot(pass);
                EffectDefines current = scene & slot.GetRequestedDefines();
                SetIf(current, D::TEXTURE_ATLAS, atlas);
                SetIf(current, D::TEXTURE_ALPHA_USAGE,
                      GetBlendMode() == 1 || (material & MATERIAL_TEXTURE_ALPHA_MASK) != 0);
                slot.SetEffectiveDefines(current);
                queue(pass, ShaderType::MODEL_GEOMETRY, 4, PartSequence(pFirstTag), 4, queueIndex, box, depth, false,
                      COMPILE_THREADED);
                break;
            }
            case RENDER_PASS_GEOMETRY_STAGES: {
                if (!(model.GetTintColour().w > 0.0f) || (material & MATERIAL_TINT_PASS) == 0) {
                    break;
                }
                OrientedBox modelBox;
                float modelNearest = 0.0f;
                float modelFarthest = 0.0f;
                measure(model.GetAABB(), modelBox, modelNearest, modelFarthest);
                const float modelDepth = std::max(modelNearest, 0.0f);
                ShaderSlot& slot = m_material.GetShaderSlot(pass);
                EffectDefines current = scene & slot.GetRequestedDefines();
                SetIf(current, D::ALPHA_ENABLED, blended);
                SetIf(current, D::ANIMATION_VERTEX, animationVertex());
                SetIf(current, D::TEXTURE_ATLAS, atlas && blended);
                slot.SetEffectiveDefines(current);
                const bool tintOnly = model.GetTintAmount() == 0.0f;
                queue(pass, ShaderType::MODEL_GEOMETRY_HIGHLIGHT, 1, PartSequence(pFirstTag), m_lodLevels[0],
                      tintOnly ? 8 : 7, modelBox, modelDepth, true, COMPILE_THREADED_ASYNC);
                queue(pass, ShaderType::MODEL_GEOMETRY_HIGHLIGHT, 16, PartSequence(pFirstTag), m_lodLevels[0],
                      tintOnly ? 9 : 7, modelBox, modelDepth, false, COMPILE_THREADED_ASYNC);
                break;
            }
            case RENDER_PASS_QUERY_DEPTH: {
                if (pPass->enableWord == 0 || (material & MATERIAL_STIPPLE_CUTOUT) == 0) {
                    break;
                }
                const float limit = renderers.GetQueryPassDistanceLimit();
                if (settings.queryPassVisibilityTest && (limit < 0.0f || depth <= limit)) {
                    AABB bounds = batch.GetBounds();
                    if (!bounds.IsValid()) {
                        break;
                    }
                    bounds.Transform(model.GetWorldTransform());
                    if (!view.frustum.IntersectsAABB(bounds)) {
                        break;
                    }
                } else if (limit >= 0.0f && depth > limit) {
                    break;
                }
                if ((pPass->queueMask & (1u << queueIndex)) == 0 || (queueIndex != 6 && pPass->enableWord != 1)) {
                    break;
                }
                depthRule(pass);
                queue(pass, ShaderType::MODEL_GEOMETRY_DEPTH, 2, PartSequence(pFirstTag), m_lodLevels[0], queueIndex,
                      box, depth, false, COMPILE_THREADED_ASYNC);
                break;
            }
            default:
                ZUN_FAIL("Unsupported render pass");
        }
    }
}

GeometryBatchRenderItem* GeometryBatchInstance::CreateRenderItem(const OrientedBox& box, float viewDepth,
                                                                const ModelVisibilityList* pVisibility,
                                                                int32_t lodLevel, bool tintStage)
{
    return GeometryBatchRenderItem::Create(box, GetDrawFlags(), viewDepth, pVisibility, lodLevel, this, {},
                                           tintStage);
}

GeometryBatchRenderItem::GeometryBatchRenderItem(const OrientedBox& box, uint32_t drawFlags, float viewDepth,
                                                 const ModelVisibilityList* pVisibility, int32_t lodLevel,
                                                 GeometryBatchInstance* pInstance,
                                                 std::span<GeometryQuerySlot* const> querySlots, bool tintStage)
    : m_box(box)
    , m_drawFlags(drawFlags)
    , m_viewDepth(viewDepth)
    , m_pVisibility(pVisibility)
    , m_lodLevel(lodLevel)
    , m_pInstance(pInstance)
    , m_querySlots(querySlots)
    , m_tintStage(tintStage)
{
}

GeometryBatchRenderItem* GeometryBatchRenderItem::Create(const OrientedBox& box, uint32_t drawFlags, float viewDepth,
                                                         const ModelVisibilityList* pVisibility, int32_t lodLevel,
                                                         GeometryBatchInstance* pInstance,
                                                         std::span<GeometryQuerySlot* const> querySlots,
                                                         bool tintStage)
{
    return ItemPool().Create(box, drawFlags, viewDepth, pVisibility, lodLevel, pInstance, querySlots, tintStage);
}

int32_t GeometryBatchRenderItem::GetPooledCount()
{
    return ItemPool().GetNumPooled();
}

void GeometryBatchRenderItem::Release()
{
    ItemPool().Release(this);
}

void GeometryBatchRenderItem::Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
                                   uint32_t renderPassType, SceneEffects& effects)
{
    renderers.GetGeometryRenderer().Render(renderers.GetContext(), *this, drawCallState, view, renderPassType,
                                           effects);
}

KindRenderer* GeometryBatchRenderItem::GetRenderer(RendererSet& renderers)
{
    return &renderers.GetGeometryRenderer();
}

} // namespace zun::graphics
