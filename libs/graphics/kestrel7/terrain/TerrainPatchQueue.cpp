// The GPU side of a terrain patch: its material, the upload of its two
// streams, their declarations, and how it queues itself into the passes of
// a view.

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/lighting/PointLightIndicesEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"
#include "libs/graphics/kestrel7/terrain/TerrainPatchRenderer.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveStyle.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zun::graphics {

namespace {

using D = EffectDefine;

constexpr uint8_t COMPILE_THREADED_ASYNC = 3;
constexpr uint8_t COMPILE_THREADED = 1;

std::atomic<bool> s_flatTerrainCulling{true};
std::atomic<bool> s_debugBounds{false};
std::atomic<float> s_flatTerrainThreshold{1850.0f};

// The full stream, 36 bytes: the byte layout of TerrainVertex.
constexpr VertexElementDesc FULL_ELEMENTS[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_SHORT3, 0, VERTEX_USAGE_POSITION, 0, 0},
    {0, "aVertexPositionPadding", SHADER_INPUT_FORMAT_SHORT1, 0, VERTEX_USAGE_DUMMY, 0, 0},
    {0, "aMaterialSettingsSlotXY_MaterialSettingsSlotXY2", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_TEXCOORD, 0,
     0},
    {0, "aMaterialSettingsSlotXY3", SHADER_INPUT_FORMAT_USHORT2, 0, VERTEX_USAGE_TEXCOORD, 1, 0},
    {0, "aVertexNormal_FogProportion", SHADER_INPUT_FORMAT_BYTE4, 1, VERTEX_USAGE_NORMAL, 0, 0},
    {0, "aTextureScale", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_TEXCOORD, 2, 0},
    {0, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4, 1, VERTEX_USAGE_COLOUR, 0, 0},
    {0, "aTextureWeight", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_TEXCOORD, 3, 0},
    {0, "aMaterialProperties", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_COLOUR, 1, 0},
};

// The position-only stream, 8 bytes.
constexpr VertexElementDesc POSITION_ELEMENTS[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_SHORT3, 0, VERTEX_USAGE_POSITION, 0, 0},
    {0, "aVertexPositionPadding", SHADER_INPUT_FORMAT_SHORT1, 0, VERTEX_USAGE_DUMMY, 0, 0},
};

void SetIf(EffectDefines& defines, D define, bool on)
{
    if (on) {
        defines.Set(define);
    } else {
        defines.Reset(define);
    }
}

// What each pass's slot may ask for; the passes add and remove the bits that
// depend on the scene and the patch.
const EffectDefines SHADOW_DEFINES{D::VIEW_TRANSFORMS};
const EffectDefines LIT_DEFINES{D::DEBUG_WIREFRAME,      D::DEBUG_ALBEDO,        D::DEBUG_NORMALS,
                                D::GAMMA_CORRECT_INPUTS, D::VIEW_TRANSFORMS,     D::VIEWPORTLOOKUPSCALE,
                                D::VERTEX_COLOUR,        D::IRRADIANCE_LIGHTING, D::SPECULAR_LIGHTING,
                                D::FOG_DISTANCE,         D::NORMAL_MAP,          D::SSAO,
                                D::HDR_SCALE,            D::STIPPLE_CLIP_PLANE_FADE};
const EffectDefines DEPTH_DEFINES{D::VIEW_TRANSFORMS, D::NORMAL_MAP, D::STIPPLE_CLIP_PLANE_FADE};
const EffectDefines MINIMAP_DEFINES{D::VIEW_TRANSFORMS, D::VERTEX_COLOUR, D::IRRADIANCE_LIGHTING};

} // namespace

TerrainPatchMaterial::TerrainPatchMaterial()
{
    SetMaterialFlags(0);
    SetEnvironmentTextureId(-1);
    SetViewportMapMode(-1);
    GetShaderSlot(RENDER_PASS_SHADOW_MAP).SetRequestedDefines(SHADOW_DEFINES);
    EffectDefines reflection = LIT_DEFINES;
    reflection.Set(D::CLIP_PLANE);
    GetShaderSlot(RENDER_PASS_REFLECTION).SetRequestedDefines(reflection);
    GetShaderSlot(RENDER_PASS_OPAQUE).SetRequestedDefines(DEPTH_DEFINES);
    GetShaderSlot(RENDER_PASS_MAIN).SetRequestedDefines(LIT_DEFINES);
    GetShaderSlot(RENDER_PASS_MINIMAP).SetRequestedDefines(MINIMAP_DEFINES);
    GetShaderSlot(RENDER_PASS_QUERY_DEPTH).SetRequestedDefines(DEPTH_DEFINES);
}

TerrainPatchMaterial::~TerrainPatchMaterial() = default;

TerrainPatch::~TerrainPatch()
{
    ReleaseGPUResources();
}

const VertexDeclaration& TerrainPatch::GetFullVertexDeclaration()
{
    struct Declaration {
        Declaration() { m_declaration.Init(FULL_ELEMENTS, std::size(FULL_ELEMENTS)); }
        VertexDeclaration m_declaration;
    };
    static const Declaration s_declaration;
    return s_declaration.m_declaration;
}

const VertexDeclaration& TerrainPatch::GetPositionVertexDeclaration()
{
    struct Declaration {
        Declaration() { m_declaration.Init(POSITION_ELEMENTS, std::size(POSITION_ELEMENTS)); }
        VertexDeclaration m_declaration;
    };
    static const Declaration s_declaration;
    return s_declaration.m_declaration;
}

void TerrainPatch::SetFlatTerrainCulling(bool enabled)
{
    s_flatTerrainCulling.store(enabled, std::memory_order_relaxed);
}

bool TerrainPatch::IsFlatTerrainCulling()
{
    return s_flatTerrainCulling.load(std::memory_order_relaxed);
}

void TerrainPatch::SetFlatTerrainThreshold(float threshold)
{
    s_flatTerrainThreshold.store(threshold, std::memory_order_relaxed);
}

float TerrainPatch::GetFlatTerrainThreshold()
{
    return s_flatTerrainThreshold.load(std::memory_order_relaxed);
}

void TerrainPatch::SetDebugBounds(bool enabled)
{
    s_debugBounds.store(enabled, std::memory_order_relaxed);
}

bool TerrainPatch::IsDebugBounds()
{
    return s_debugBounds.load(std::memory_order_relaxed);
}

void TerrainPatch::DebugDraw(uint32_t renderPassType, const SceneViewData& view)
{
    (void)view;
    if (renderPassType != RENDER_PASS_MAIN || !IsDebugBounds() || m_localBounds.IsEmpty()) {
        return;
    }
    DebugPrimitiveCollector* pCollector = DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    AABB bounds(Vector3(m_localBounds.min.x, m_localBounds.min.y, m_localBounds.min.z),
                Vector3(m_localBounds.max.x, m_localBounds.max.y, m_localBounds.max.z));
    bounds.Transform(GetModelMatrix());
    pCollector->AddAABB(bounds, DebugPrimitiveStyle{0xFFFFFFFFu, 3});
}

bool TerrainPatch::HasVertexBuffers() const
{
    return m_vertexBuffers[STREAM_FULL].IsCreated() || m_vertexBuffers[STREAM_POSITION].IsCreated();
}

bool TerrainPatch::CreateVertexBuffers()
{
    // GL objects belong to the main thread: a patch built on a worker is
    // handed over and uploaded there.
    if (!this_thread::IsMainThread()) {
        g_terrainWarnings.Warn("terrain vertex buffers can only be created on the main thread");
        return false;
    }
    ZUN_ASSERT_MSG(!HasVertexBuffers(), "GetVertexDataSize() == 0");
    if (m_triangleCount == 0 || m_vertices.empty()) {
        return false;
    }
    const VertexDeclaration& full = GetFullVertexDeclaration();
    const VertexDeclaration& position = GetPositionVertexDeclaration();
    const bool fullCreated =
        m_vertexBuffers[STREAM_FULL].Create(static_cast<uint32_t>(m_vertices.size() * full.GetVertexStride(0)), 0,
                                            m_vertices.data());
    std::vector<TerrainVertex>().swap(m_vertices);
    const bool positionCreated = m_vertexBuffers[STREAM_POSITION].Create(
        static_cast<uint32_t>(m_positionVertices.size() * position.GetVertexStride(0)), 0, m_positionVertices.data());
    std::vector<TerrainPositionVertex>().swap(m_positionVertices);
    m_inputAssemblerStates[STREAM_FULL].SetVertexBuffer(&full, &m_vertexBuffers[STREAM_FULL]);
    m_inputAssemblerStates[STREAM_POSITION].SetVertexBuffer(&position, &m_vertexBuffers[STREAM_POSITION]);
    if (!fullCreated || !positionCreated) {
        ReleaseGPUResources();
        ZUN_FAIL("Failed to allocate memory for the terrain's vertex data!");
    }
    return true;
}

void TerrainPatch::ReleaseGPUResources()
{
    m_material.ResetShaders();
    for (uint32_t stream = 0; stream < 2; ++stream) {
        m_inputAssemblerStates[stream].Clear();
        m_vertexBuffers[stream].Destroy();
    }
}

const vmk::shared_ptr<PointLightIndicesEffect>& TerrainPatch::FetchPointLightEffect()
{
    if (!m_pointLightsFetched) {
        m_pointLightsFetched = true;
        const Matrix4x4 model = GetModelMatrix();
        m_pointLights = PointLightIndicesEffect::GetForPosition(Vector3(model.m[3][0], model.m[3][1], model.m[3][2]));
    }
    return m_pointLights;
}

void TerrainPatch::AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                                   SceneEffects& effects)
{
    QueueRenderItems(queues, renderers, view, effects, {});
}

void TerrainPatch::QueueRenderItems(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                                    SceneEffects& effects, std::span<const uint8_t> chunkIds)
{
    if (!HasVertexBuffers() || !view.MatchesViewMask(m_material.GetViewMask())) {
        return;
    }
    const EffectDefines& scene = effects.GetEnabledDefines();
    const Matrix4x4 model = GetModelMatrix();

    // The world box and the nearest view depth of its corners.
    const AABB local(Vector3(m_localBounds.min.x, m_localBounds.min.y, m_localBounds.min.z),
                     Vector3(m_localBounds.max.x, m_localBounds.max.y, m_localBounds.max.z));
    OrientedBox worldBox = local.ToOrientedBox();
    worldBox.Transform(model);
    const AABB world = worldBox.GetAABB();
    float nearest = INFINITY;
    for (int corner = 0; corner < BOX_CORNER_NTYPES; ++corner) {
        nearest = std::min(nearest, view.GetViewDepth(world.GetCorner(static_cast<BoxCorner>(corner))));
    }
    const float depth = std::max(nearest, 0.0f);

    const float fade = GetFade();
    const bool fading = scene.Test(D::TRANSITIONS) && fade < 0.0f;
    const uint32_t fadingQueue = fading ? QUEUE_FADING : QUEUE_SOLID;
    const uint8_t fadingTag = fading ? TAG_FADING : TAG_SOLID;
    const bool atlas = scene.Test(D::TEXTURE_ALBEDO_GLOBAL) && m_material.GetTextureAtlasReference() != nullptr;

    Matrix4x4 itemMatrix = model;
    itemMatrix.m[3][0] += static_cast<float>(kTerrainPositionOffset);
    itemMatrix.m[3][2] += static_cast<float>(kTerrainPositionOffset);

    // Sets the slot's mask and defines, fetches its shader and appends an
    // item to the queue.
    const auto queue = [&](uint32_t pass, EffectDefines requested, ShaderType type, uint32_t stream,
                           uint8_t compileFlags, uint32_t queueIndex, uint8_t tag, const Matrix4x4& matrix) {
        ShaderSlot& slot = m_material.GetShaderSlot(pass);
        SetIf(requested, D::TEXTURE_ATLAS, atlas);
        slot.SetRequestedDefines(requested);
        EffectDefines current = scene & requested;
        // The atlas and the viewport map are the patch's own, not the
        // scene's, and so are the view transforms and, for the lit shader,
        // the vertex colour its stream always carries.
        SetIf(current, D::TEXTURE_ATLAS, requested.Test(D::TEXTURE_ATLAS));
        SetIf(current, D::VIEWPORTMAP, requested.Test(D::VIEWPORTMAP));
        current.Set(D::VIEW_TRANSFORMS);
        SetIf(current, D::VERTEX_COLOUR, type == ShaderType::TERRAIN);
        if (pass == RENDER_PASS_MAIN && !renderers.IsHdrScaleEnabled()) {
            current.Reset(D::HDR_SCALE);
        }
        slot.SetEffectiveDefines(current);
        const VertexDeclaration& declaration =
            stream == STREAM_POSITION ? GetPositionVertexDeclaration() : GetFullVertexDeclaration();
        slot.GetReadyShader(effects, renderers.GetShaderCache(), type, declaration, static_cast<int32_t>(pass),
                            compileFlags);
        RenderQueue& target = queues.GetQueue(pass, queueIndex);
        const uint16_t shaderId = slot.GetShader() != nullptr ? slot.GetShader()->GetId() : 0;
        const DrawableSortKey key = MakeDrawableSortKey(target.GetKeyType(), tag, depth, 0, shaderId);
        TerrainRenderItem* pItem = TerrainRenderItem::Create(worldBox, GetDrawFlags(), depth, matrix, fade, this,
                                                             &m_inputAssemblerStates[stream], chunkIds);
        target.Append(key, pItem, this);
    };

    for (const SceneRenderPass* pPass : view.renderPasses) {
        ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
        const uint32_t pass = pPass->type;
        ZUN_ASSERT_MSG(pass < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
        EffectDefines requested = m_material.GetShaderSlot(pass).GetRequestedDefines();
        switch (pass) {
            case RENDER_PASS_SHADOW_MAP: {
                // Flat ground casts no shadow worth a pass.
                const float height = m_localBounds.max.y - m_localBounds.min.y;
                if (m_level == 0 && IsFlatTerrainCulling() && height < GetFlatTerrainThreshold()) {
                    SetDrawFlags(GetDrawFlags() & ~DRAW_CASTS_SHADOWS);
                    break;
                }
                if ((GetDrawFlags() & DRAW_CASTS_SHADOWS) == 0) {
                    break;
                }
                requested.Reset(D::TEXTURE_ATLAS);
                ShaderSlot& slot = m_material.GetShaderSlot(pass);
                slot.SetRequestedDefines(requested);
                EffectDefines current = scene & requested;
                current.Set(D::VIEW_TRANSFORMS);
                slot.SetEffectiveDefines(current);
                slot.GetReadyShader(effects, renderers.GetShaderCache(), ShaderType::TERRAIN_SHADOW,
                                    GetPositionVertexDeclaration(), 0, COMPILE_THREADED_ASYNC);
                RenderQueue& target = queues.GetQueue(pass, QUEUE_SOLID);
                const uint16_t shaderId = slot.GetShader() != nullptr ? slot.GetShader()->GetId() : 0;
                const DrawableSortKey key = MakeDrawableSortKey(target.GetKeyType(), TAG_SOLID, depth, 0, shaderId);
                target.Append(key,
                              TerrainRenderItem::Create(worldBox, GetDrawFlags(), depth, itemMatrix, fade, this,
                                                        &m_inputAssemblerStates[STREAM_POSITION], chunkIds),
                              this);
                break;
            }
            case RENDER_PASS_REFLECTION:
                SetIf(requested, D::SUNLIGHT_DIRECT_LIGHTING, scene.Test(D::SUNLIGHT_DIRECT_LIGHTING));
                SetIf(requested, D::VIEWPORTMAP, m_material.GetViewportMapMode() != -1);
                queue(pass, requested, ShaderType::TERRAIN, STREAM_FULL, COMPILE_THREADED_ASYNC, fadingQueue,
                      fadingTag, itemMatrix);
                break;
            case RENDER_PASS_OPAQUE:
                queue(pass, requested, ShaderType::TERRAIN_DEPTH, STREAM_FULL, COMPILE_THREADED_ASYNC, fadingQueue,
                      TAG_SOLID, itemMatrix);
                break;
            case RENDER_PASS_MAIN: {
                SetIf(requested, D::SUNLIGHT_DIRECT_LIGHTING, scene.Test(D::SUNLIGHT_DIRECT_LIGHTING));
                SetIf(requested, D::VIEWPORTMAP, m_material.GetViewportMapMode() != -1);
                SetIf(requested, D::LIGHT_SCATTERING,
                      scene.Test(D::SUNLIGHT_DIRECT_LIGHTING) && scene.Test(D::LIGHT_SCATTERING));
                bool pointLighting = false;
                if (scene.Test(D::POINT_LIGHTING)) {
                    const vmk::shared_ptr<PointLightIndicesEffect>& lights = FetchPointLightEffect();
                    if (lights != nullptr) {
                        Vector3 centre;
                        float radius = 0.0f;
                        worldBox.GetBoundingSphere(centre, radius);
                        pointLighting = lights->Intersects({centre.x, centre.y, centre.z, radius});
                    }
                }
                SetIf(requested, D::POINT_LIGHTING, pointLighting);
                // The sunlight and point-light shadow effects that give the
                // distance limits are the scene's; a patch asks for neither
                // shadow without them.
                requested.Reset(D::SUNLIGHT_SHADOWS);
                requested.Reset(D::DEFERRED_SHADOWS);
                requested.Reset(D::POINT_LIGHT_SHADOWS);
                queue(pass, requested, ShaderType::TERRAIN, STREAM_FULL, COMPILE_THREADED_ASYNC, fadingQueue,
                      fadingTag, itemMatrix);
                break;
            }
            case RENDER_PASS_MINIMAP: {
                SetIf(requested, D::SUNLIGHT_DIRECT_LIGHTING, scene.Test(D::SUNLIGHT_DIRECT_LIGHTING));
                Matrix4x4 raised = itemMatrix;
                raised.m[3][1] += MINIMAP_RAISE;
                queue(pass, requested, ShaderType::TERRAIN, STREAM_FULL, COMPILE_THREADED, QUEUE_SOLID, TAG_SOLID,
                      raised);
                break;
            }
            case RENDER_PASS_QUERY_DEPTH:
                if ((m_material.GetMaterialFlags() & TerrainPatchMaterial::MATERIAL_QUERY_DEPTH_PASS) == 0) {
                    break;
                }
                queue(pass, requested, ShaderType::TERRAIN_DEPTH, STREAM_FULL, COMPILE_THREADED_ASYNC, fadingQueue,
                      TAG_SOLID, itemMatrix);
                break;
            default:
                ZUN_FAIL("Unsupported render pass");
        }
    }
}

} // namespace zun::graphics
