#pragma once
// Draws the items billboard batch instances queue: binds the program of the
// item's pass, lets the scene effects set their uniforms, sets the model's
// fade, irradiance and world matrix and, for a batch with bones, the bone
// and label transforms of its animation, binds the texture atlas, and makes
// one multi-draw
// of the visible part ranges. Billboards are depth-tested but write no
// depth.
//
// The draw lists are kept in the renderer and reused, so a steady frame
// makes no heap call for them. Drawing thread only.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>

namespace zun {
class DrawCallState;
class RenderContext;
} // namespace zun

namespace zun::graphics {

class BillboardBatch;
class BillboardBatchInstance;
class BillboardBatchRenderItem;
class EffectManager;
class ModelVisibilityList;
class SceneViewData;
class Shader;

// One draw: `count` indices from index `first`.
struct BillboardDrawRange {
    uint32_t first = 0;
    uint32_t count = 0;
};

// The draws of `parts` (first index range each): one of every index when
// there is no visibility list or no part; otherwise the runs of
// neighbouring parts whose model id is not hidden, a hidden part splitting
// the run and hidden parts at the end dropped. Empty runs are left out.
// Every range must lie within `indexCount`.
void BuildBillboardDrawRanges(std::span<const BatchPartRecord> parts, const ModelVisibilityList* pVisibility,
                              uint32_t indexCount, vmk::vector<BillboardDrawRange>& out);

class BillboardBatchRenderer : public KindRenderer {
public:
    static constexpr uint32_t INLINE_DRAWS = 300;

    BillboardBatchRenderer();

    // Draws one queued item for one pass. Returns false, drawing nothing,
    // while the slot's shader is not ready.
    bool Render(const BillboardBatchRenderItem& item, RenderContext& context, const DrawCallState& drawCallState,
                const SceneViewData& view, uint32_t renderPassType, EffectManager& effects);

    // The visible part ranges of the uploaded batch in one multi-draw with
    // the state's program and the batch's input assembler; no call when
    // nothing is visible. Returns whether the draw was made.
    bool DrawParts(BillboardBatch& batch, RenderContext& context, DrawCallState& state,
                   std::span<const BatchPartRecord> parts, const ModelVisibilityList* pVisibility);

    void SetTextureUnits(int32_t atlasUnit, int32_t settingsUnit)
    {
        m_atlasTextureUnit = atlasUnit;
        m_settingsTextureUnit = settingsUnit;
    }
    int32_t GetAtlasTextureUnit() const { return m_atlasTextureUnit; }
    int32_t GetSettingsTextureUnit() const { return m_settingsTextureUnit; }

private:
    // Sizes the instance's transform storage for the batch, reads the
    // attached animation's values and sets them on the shader.
    void UploadVertexTransforms(BillboardBatchInstance& instance, const BillboardBatch& batch,
                                RenderContext& context, Shader& shader);

    int32_t m_atlasTextureUnit = -1;
    int32_t m_settingsTextureUnit = -1;
    vmk::vector<BillboardDrawRange> m_ranges;
    vmk::vector<uint32_t> m_counts;
    vmk::vector<uint64_t> m_offsets;
    // The batch's id maps as the transform fetch reads them.
    vmk::vector<BoneMapEntry> m_boneMap;
    vmk::vector<BoneMapEntry> m_labelMap;
    vmk::vector<BoneMapEntry> m_billboardLabelMap;
};

} // namespace zun::graphics
