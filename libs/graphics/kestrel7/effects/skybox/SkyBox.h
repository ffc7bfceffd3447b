#pragma once
// The scene's background: up to two cube maps, a current one and a target
// one that it fades into over a transition of the frame clock, and up to two
// sky models (ordinary models centred on the camera, for clouds or celestial
// bodies) that fade out and in with them. The sky box queues one item per
// supported pass of a view; the item draws the sky models through the
// geometry and billboard renderers, then the sky box renderer draws the
// blended maps as a full-screen quad on the far plane. Sky boxes are shared
// objects from a pool of 16, kept by key in a SkyBoxCache.
//
// The scene hands the sky box what its queueing reads (effect manager,
// shader cache, renderer, frame time) through SkyBoxSceneInputs; without
// them bound the Drawable entry queues nothing. The scene's renderer set
// belongs to the model library, below the sky box, and holds no sky box
// renderer, so the sky box does not take these from it. Drawing thread only.

#include "libs/graphics/kestrel7/materials/RenderMaterial.h"
#include "libs/graphics/kestrel7/renderer/Drawable.h"
#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <span>

namespace zun {
class VertexDeclaration;
namespace render {
class TextureCube;
}
} // namespace zun

namespace zun::graphics {

class EffectManager;
class Model;
class ShaderCache;
class SkyBox;
class SkyBoxRenderer;

// What queueing a sky box reads of its scene.
struct SkyBoxSceneInputs {
    const EffectManager* pEffectManager = nullptr;
    ShaderCache* pShaderCache = nullptr;
    SkyBoxRenderer* pRenderer = nullptr;
    // Now, in milliseconds of the frame clock.
    uint64_t frameTimeMs = 0;
    // Whether the scene's renderers have an HDR target (sky model
    // billboards keep HDR_SCALE only then). The Drawable entry takes it
    // from the renderer set it is given.
    bool hdrScale = false;
};

// One entry of a sky model's part list: the geometry batch instance drawn.
struct SkyModelPart {
    uint8_t instanceIndex = 0;
    int32_t value = 0;
};

// One queued draw of a sky box.
class SkyBoxItem final : public RenderItem {
public:
    static constexpr int32_t POOL_CAPACITY = 64;

    SkyBoxItem(int32_t drawFlags, SkyBox* pSkyBox, float interpolant, SkyBoxRenderer* pRenderer,
               const EffectManager* pEffectManager)
        : m_drawFlags(drawFlags)
        , m_pSkyBox(pSkyBox)
        , m_interpolant(interpolant)
        , m_pRenderer(pRenderer)
        , m_pEffectManager(pEffectManager)
    {
    }

    static SkyBoxItem* Create(int32_t drawFlags, SkyBox* pSkyBox, float interpolant, SkyBoxRenderer* pRenderer,
                              const EffectManager* pEffectManager);
    static int32_t GetNumPooled();

    void Release() override;
    // With the sky box renderer's depth state: draws the sky models at the
    // camera with their fades set from the interpolant (model A from 0 to
    // -1, model B from -1 to 0), then the blended maps.
    void Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
              uint32_t renderPassType, SceneEffects& effects) override;
    KindRenderer* GetRenderer(RendererSet& renderers) override;

    int32_t GetDrawFlags() const { return m_drawFlags; }
    SkyBox* GetSkyBox() const { return m_pSkyBox; }
    float GetInterpolant() const { return m_interpolant; }

private:
    int32_t m_drawFlags;
    SkyBox* m_pSkyBox;
    float m_interpolant;
    SkyBoxRenderer* m_pRenderer;
    const EffectManager* m_pEffectManager;
};

class SkyBox final : public Drawable {
public:
    static constexpr int32_t POOL_CAPACITY = 16;
    // Shader slots of the passes it draws in (reflection and main).
    static constexpr uint32_t SLOT_MASK = (1u << RENDER_PASS_REFLECTION) | (1u << RENDER_PASS_MAIN);
    // Tags of its sort keys: 8 for the maps alone, 1 while the maps blend
    // or sky models are drawn.
    static constexpr uint8_t TAG_MAPS = 8;
    static constexpr uint8_t TAG_BLENDING = 1;
    // The sky models and the entries of a part list.
    static constexpr uint32_t NUM_SKY_MODELS = 2;
    static constexpr uint32_t MAX_SKY_MODEL_PARTS = 32;

    SkyBox();
    ~SkyBox() override;
    SkyBox(const SkyBox&) = delete;
    SkyBox& operator=(const SkyBox&) = delete;

    // A new sky box from the pool (beyond it from the heap).
    static vmk::shared_ptr<SkyBox> Create();

    // The process-wide switch (on at start-up): off, no sky box queues.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // The vertex declaration of the sky quad.
    static const VertexDeclaration& GetVertexDeclaration();

    // Queues with the bound scene inputs, the main pass left out.
    void AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                         SceneEffects& effects) override;
    // Queues one item per pass of type 2 (and 4 with `drawInMainPass`) into
    // queue 3 of that pass; nothing without a map, when the switch is off,
    // when the view's kind misses the view mask or when the scene does not
    // enable TEXTURE_ALBEDO_GLOBAL. Each present sky model that is uploaded
    // has the shaders of its instances fetched for those passes.
    void Queue(SceneRenderQueues& queues, const SkyBoxSceneInputs& inputs, const SceneViewData& view,
               bool drawInMainPass);

    // The interpolant of the transition at `nowMs`: 0 when none runs, the
    // fraction of the transition while it runs and transitions are enabled
    // (0 before its start), else 1.
    float GetInterpolant(uint64_t nowMs, bool transitionsEnabled) const;

    void BindSceneInputs(const SkyBoxSceneInputs* pInputs) { m_pSceneInputs = pInputs; }
    void SetTransition(uint64_t startMs, uint64_t endMs)
    {
        m_transitionStart = startMs;
        m_transitionEnd = endMs;
    }
    void SetCurrentMap(const vmk::shared_ptr<render::TextureCube>& map) { m_currentMap = map; }
    void SetTargetMap(const vmk::shared_ptr<render::TextureCube>& map) { m_targetMap = map; }
    const vmk::shared_ptr<render::TextureCube>& GetCurrentMap() const { return m_currentMap; }
    const vmk::shared_ptr<render::TextureCube>& GetTargetMap() const { return m_targetMap; }
    // Sky model `which` (0: A, 1: B) and the geometry batch instances it
    // draws, in order (at most MAX_SKY_MODEL_PARTS entries are kept; an
    // index the model does not have is passed over when drawing).
    void SetSkyModel(uint32_t which, const vmk::shared_ptr<Model>& model, std::span<const SkyModelPart> parts);
    const vmk::shared_ptr<Model>& GetSkyModel(uint32_t which) const;
    std::span<const SkyModelPart> GetSkyModelParts(uint32_t which) const;
    // Draws sky model `which` for one pass at the view's camera.
    void DrawSkyModel(uint32_t which, RendererSet& renderers, DrawCallState& drawCallState,
                      const SceneViewData& view, uint32_t renderPassType, SceneEffects& effects);
    void SetExposure(float exposure) { m_exposure = exposure; }
    float GetExposure() const { return m_exposure; }
    RenderMaterial& GetMaterial() { return m_material; }
    const RenderMaterial& GetMaterial() const { return m_material; }

    // Empties the shader slots and releases both maps and sky model A.
    void Reset();

private:
    // Fetches the shaders the instances of an uploaded sky model draw with
    // in the passes of the view.
    void PrepareSkyModel(Model& model, const SkyBoxSceneInputs& inputs, const SceneViewData& view,
                         bool drawInMainPass);

    uint64_t m_transitionStart = 0;
    uint64_t m_transitionEnd = 0;
    RenderMaterial m_material;
    vmk::shared_ptr<render::TextureCube> m_currentMap;
    vmk::shared_ptr<render::TextureCube> m_targetMap;
    std::array<vmk::shared_ptr<Model>, NUM_SKY_MODELS> m_skyModels;
    std::array<std::array<SkyModelPart, MAX_SKY_MODEL_PARTS>, NUM_SKY_MODELS> m_skyModelParts{};
    std::array<uint32_t, NUM_SKY_MODELS> m_numSkyModelParts{};
    const SkyBoxSceneInputs* m_pSceneInputs = nullptr;
    float m_exposure = 0.0f;
};

} // namespace zun::graphics
