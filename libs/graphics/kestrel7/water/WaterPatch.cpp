#include "libs/graphics/kestrel7/water/WaterPatch.h"

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/water/WaterPatchRenderer.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveStyle.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zun::graphics {

constinit WarningChannel g_waterWarnings{"water"};

namespace {

using D = EffectDefine;

constexpr uint8_t COMPILE_THREADED_ASYNC = 3;
constexpr uint8_t COMPILE_THREADED = 1;

std::atomic<bool> s_debugBounds{false};

// The 16-byte water vertex.
constexpr VertexElementDesc WATER_ELEMENTS[] = {
    {0, "aWaterPosition_Depth", SHADER_INPUT_FORMAT_SHORT4, 0, VERTEX_USAGE_POSITION, 0, 0},
    {0, "aWaterColour", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_DUMMY, 0, 0},
    {0, "aWaterFlow", SHADER_INPUT_FORMAT_SHORT2, 0, VERTEX_USAGE_TEXCOORD, 0, 0},
};

void SetIf(EffectDefines& defines, D define, bool on)
{
    if (on) {
        defines.Set(define);
    } else {
        defines.Reset(define);
    }
}

// The rotation's axes (the columns of its matrix).
void RotationAxes(const Quaternion& q, Vector3 (&axes)[3])
{
    axes[0] = Vector3(1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z),
                      2.0f * (q.x * q.z - q.w * q.y));
    axes[1] = Vector3(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                      2.0f * (q.y * q.z + q.w * q.x));
    axes[2] = Vector3(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                      1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

} // namespace

bool WaterDefinition::ContainsPoint(uint32_t px, uint32_t pz) const
{
    const float fx = static_cast<float>(px);
    const float fz = static_cast<float>(pz);
    const float hu = static_cast<float>(sizeX) / 2.0f;
    const float hv = static_cast<float>(sizeZ) / 2.0f;
    const Quaternion& q = rotation;
    // Corners in order around the rectangle.
    const float offsets[4][2] = {{hu, hv}, {-hu, hv}, {-hu, -hv}, {hu, -hv}};
    float vx[4];
    float vz[4];
    for (int i = 0; i < 4; ++i) {
        const float u = offsets[i][0];
        const float v = offsets[i][1];
        const float cx = x + u * (1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z) + 2.0f * v * (q.x * q.z - q.w * q.y);
        const float cz = z + 2.0f * u * (q.x * q.z + q.w * q.y) + v * (1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y);
        vx[i] = cx - fx;
        vz[i] = cz - fz;
        // On a corner there is no direction to measure from: the body
        // covers its own corners.
        if (vx[i] * vx[i] + vz[i] * vz[i] <= 1e-12f) {
            return true;
        }
    }
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const float lengths = std::sqrt((vx[i] * vx[i] + vz[i] * vz[i]) * (vx[j] * vx[j] + vz[j] * vz[j]));
        // Rounding can push the cosine just past +-1.
        const float cosine = std::clamp((vx[i] * vx[j] + vz[i] * vz[j]) / lengths, -1.0f, 1.0f);
        sum += std::acos(cosine);
    }
    return sum >= 6.2203536f;
}

WaterPatch::WaterPatch(const WaterDefinition& definition)
    : Drawable(DEFAULT_DRAW_FLAGS)
    , m_rotation(definition.rotation)
    , m_centre(definition.x, definition.y, definition.z)
    , m_sizeX(definition.sizeX)
    , m_sizeZ(definition.sizeZ)
    , m_depth(definition.depth)
{
    Vector3 axes[3];
    RotationAxes(m_rotation, axes);
    m_localBox = OrientedBox(Vector3(0.0f, definition.y, 0.0f),
                             Vector3(static_cast<float>(m_sizeX) / 2.0f, static_cast<float>(m_depth) / 2.0f,
                                     static_cast<float>(m_sizeZ) / 2.0f),
                             axes);
    m_localBounds = m_localBox.GetAABB();
}

WaterPatch::~WaterPatch()
{
    ReleaseGPUResources();
}

const VertexDeclaration& WaterPatch::GetVertexDeclaration()
{
    struct Declaration {
        Declaration() { m_declaration.Init(WATER_ELEMENTS, std::size(WATER_ELEMENTS)); }
        VertexDeclaration m_declaration;
    };
    static const Declaration s_declaration;
    return s_declaration.m_declaration;
}

void WaterPatch::SetDebugBounds(bool enabled)
{
    s_debugBounds.store(enabled, std::memory_order_relaxed);
}

bool WaterPatch::IsDebugBounds()
{
    return s_debugBounds.load(std::memory_order_relaxed);
}

void WaterPatch::SetGeometry(std::vector<uint16_t> indices, std::vector<WaterVertex> vertices)
{
    ZUN_ASSERT_MSG(!HasBuffers(), "the water patch's buffers are already up");
    m_indices = std::move(indices);
    m_vertices = std::move(vertices);
    m_indexCount = static_cast<uint32_t>(m_indices.size());
}

bool WaterPatch::CreateBuffers()
{
    if (!this_thread::IsMainThread()) {
        g_waterWarnings.Warn("water buffers can only be created on the main thread");
        return false;
    }
    ZUN_ASSERT_MSG(!HasBuffers(), "the water patch's buffers are already up");
    if (m_indices.size() < 3 || m_vertices.empty()) {
        return false;
    }
    // An index past the vertices would read outside the buffer.
    const uint16_t largest = *std::max_element(m_indices.begin(), m_indices.end());
    if (largest >= m_vertices.size()) {
        g_waterWarnings.Warn("water index %d is past the %d vertices: the patch is not uploaded",
                             static_cast<int>(largest), static_cast<int>(m_vertices.size()));
        return false;
    }
    const uint32_t complete = static_cast<uint32_t>(m_indices.size() / 3 * 3);
    const VertexDeclaration& declaration = GetVertexDeclaration();
    const bool vertices = m_vertexBuffer.Create(
        static_cast<uint32_t>(m_vertices.size() * declaration.GetVertexStride(0)), 0, m_vertices.data());
    const bool indices =
        m_indexBuffer.Create(complete * static_cast<uint32_t>(sizeof(uint16_t)), 0, m_indices.data(), INDEX_TYPE_U16);
    if (!vertices || !indices) {
        ReleaseGPUResources();
        ZUN_FAIL("Failed to allocate memory for the water's vertex data!");
    }
    std::vector<uint16_t>().swap(m_indices);
    std::vector<WaterVertex>().swap(m_vertices);
    m_indexCount = complete;
    m_inputAssemblerState.SetVertexBuffer(&declaration, &m_vertexBuffer);
    m_inputAssemblerState.SetIndexBuffer(&m_indexBuffer);
    return true;
}

void WaterPatch::ReleaseGPUResources()
{
    m_material.ResetShaders();
    m_material.ReleaseTextures();
    m_inputAssemblerState.Clear();
    m_indexBuffer.Destroy();
    m_vertexBuffer.Destroy();
}

bool WaterPatch::LoadTextures()
{
    if (m_pTextureManager != nullptr) {
        return m_material.LoadTextures(*m_pTextureManager, m_textureSetting);
    }
    const WaterTextureSources& sources = m_material.GetTextureSources();
    return sources.flow1 == WaterTextureSources::NONE && sources.flow2 == WaterTextureSources::NONE &&
           sources.foam == WaterTextureSources::NONE && sources.mask == WaterTextureSources::NONE;
}

void WaterPatch::DebugDraw(uint32_t renderPassType, const SceneViewData& view)
{
    (void)view;
    if (renderPassType != RENDER_PASS_MAIN || !IsDebugBounds()) {
        return;
    }
    DebugPrimitiveCollector* pCollector = DebugPrimitiveCollectorBasic::GetCollector("");
    if (pCollector == nullptr) {
        return;
    }
    const Matrix4x4 model = GetModelMatrix();
    AABB bounds = m_localBounds;
    bounds.Transform(model);
    pCollector->AddAABB(bounds, DebugPrimitiveStyle{0xFFFFFFFFu, 3});
    OrientedBox box = m_localBox;
    box.Transform(model);
    pCollector->AddOrientedBox(box, DebugPrimitiveStyle{0xFF00FFFFu, 3});
}

void WaterPatch::AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                                 SceneEffects& effects)
{
    if (!m_enabled || m_indexCount / 3 == 0 || !HasBuffers() || !LoadTextures() ||
        !view.MatchesViewMask(m_material.GetViewMask())) {
        return;
    }
    const EffectDefines& scene = effects.GetEnabledDefines();
    const Matrix4x4 model = GetModelMatrix();
    OrientedBox worldBox = m_localBounds.ToOrientedBox();
    worldBox.Transform(model);
    const float depth = std::max(view.GetViewDepth(worldBox.GetCentre()), 0.0f);

    Matrix4x4 itemMatrix = model;
    itemMatrix.m[3][0] += POSITION_OFFSET;
    itemMatrix.m[3][2] += POSITION_OFFSET;

    // The main set-up of a slot's mask: an environment map unless a planar
    // reflection replaces it (no reflection effect holds a water value
    // here, so it never does), no diffuse maps, normal maps with a flow
    // texture, no sunlight shadows, the foam map when loaded.
    const auto mainMask = [&](EffectDefines mask) {
        mask.Set(D::GLOBAL_ENVIRONMENTMAPPING);
        mask.Reset(D::WATER_DIFFUSE_MAPS);
        SetIf(mask, D::WATER_NORMAL_MAPS, m_material.HasFlowTexture());
        mask.Reset(D::SUNLIGHT_SHADOWS);
        SetIf(mask, D::WATER_FOAM_MAP, m_material.GetTexture(WaterMaterial::FOAM) != nullptr);
        return mask;
    };

    // Prepares slot `slotIndex`, and appends an item to queue `queueIndex`
    // of pass `target` with that queue's key type.
    const auto queue = [&](uint32_t slotIndex, bool minimap, uint32_t target, uint32_t queueIndex,
                           const Matrix4x4& matrix) {
        ShaderSlot& slot = m_material.GetShaderSlot(slotIndex);
        EffectDefines mask = slot.GetRequestedDefines();
        if (!minimap) {
            mask = mainMask(mask);
            slot.SetRequestedDefines(mask);
        }
        EffectDefines current = scene & mask;
        // The shaders' own: every water shader reads the view transforms and
        // the water parameters.
        current.Set(D::VIEW_TRANSFORMS);
        current.Set(D::WATER_PARAMETERS);
        slot.SetEffectiveDefines(current);
        slot.GetReadyShader(effects, renderers.GetShaderCache(), ShaderType::WATER, GetVertexDeclaration(),
                            minimap ? TAG_MINIMAP : TAG_MAIN, minimap ? COMPILE_THREADED : COMPILE_THREADED_ASYNC);
        RenderQueue& targetQueue = queues.GetQueue(target, queueIndex);
        const uint16_t shaderId = slot.GetShader() != nullptr ? slot.GetShader()->GetId() : 0;
        const DrawableSortKey key = MakeDrawableSortKey(targetQueue.GetKeyType(), TAG_WATER, depth, 0, shaderId);
        WaterRenderItem* pItem = WaterRenderItem::Create(worldBox, GetDrawFlags(), depth, matrix, &m_material, this,
                                                         &m_inputAssemblerState);
        targetQueue.Append(key, pItem, this);
    };

    for (const SceneRenderPass* pPass : view.renderPasses) {
        ZUN_ASSERT_MSG(pPass != nullptr, "renderPass");
        const uint32_t pass = pPass->type;
        ZUN_ASSERT_MSG(pass < SCENE_RENDER_PASS_NTYPES, "renderPass < SCENE_RENDER_PASS_NTYPES");
        switch (pass) {
            case RENDER_PASS_REFLECTION:
                // Drawn as the water reflection pass, keyed for the queue it
                // enters.
                queue(RENDER_PASS_WATER_REFLECTION, false, RENDER_PASS_WATER_REFLECTION, QUEUE_WATER, itemMatrix);
                break;
            case RENDER_PASS_OPAQUE:
            case RENDER_PASS_QUERY_DEPTH:
                break;
            case RENDER_PASS_MAIN:
                queue(RENDER_PASS_MAIN, false, RENDER_PASS_MAIN,
                      scene.Test(D::REFRACTION) ? QUEUE_REFRACTION : QUEUE_WATER, itemMatrix);
                break;
            case RENDER_PASS_MINIMAP: {
                Matrix4x4 raised = itemMatrix;
                raised.m[3][1] += MINIMAP_RAISE;
                queue(RENDER_PASS_MINIMAP, true, RENDER_PASS_MINIMAP, QUEUE_WATER, raised);
                break;
            }
            case RENDER_PASS_WATER_ONLY:
                queue(RENDER_PASS_WATER_ONLY, false, RENDER_PASS_WATER_ONLY, QUEUE_WATER, itemMatrix);
                break;
            default:
                ZUN_FAIL("Unsupported render pass");
        }
    }
}

} // namespace zun::graphics
