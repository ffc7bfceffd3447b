#pragma once
// Issues the indexed draws of one level of detail of a geometry batch,
// leaving out the index runs of hidden source models and joining
// neighbouring visible runs into as few draw ranges as possible: a model
// with nothing hidden draws each LOD with one range.
//
// The range arrays are kept in the renderer and reused, so a steady frame
// makes no heap call for them. Drawing thread only.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/graphics/kestrel7/model/PartIndexRange.h"
#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/hal/render/PrimitiveType.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>

namespace zun {
class DrawCallState;
class RenderContext;
} // namespace zun

namespace zun::graphics {

class GeometryBatch;
class GeometryBatchInstance;
class GeometryBatchRenderItem;
class ModelVisibilityList;
class SceneEffects;
class SceneViewData;
class Shader;

// One draw range: `count` indices from index `first`.
struct GeometryDrawRange {
    uint32_t first = 0;
    uint32_t count = 0;
};

// The visible runs of `ranges` for `lod`, merged. A run is drawn, under
// filter 0, when its model id has no entry in `visibility` or its entry is
// not hidden; under another filter, when it has an entry that is not hidden
// and whose stage mask shares a bit with the filter. Every emitted range
// must lie within `indexCount` (the LOD's index list).
void BuildDrawRanges(std::span<const PartIndexRange> ranges, int32_t lod, const ModelVisibilityList& visibility,
                     uint32_t stageFilter, uint32_t indexCount, vmk::vector<GeometryDrawRange>& out);

// The chunk of triangles each of `queryCount` queries draws around: the
// triangles of `indexCount` indices split into `queryCount` chunks of
// ceil(triangles / queryCount); chunks past the end are left out (count 0).
void BuildQueryChunks(uint32_t indexCount, uint32_t queryCount, vmk::vector<GeometryDrawRange>& out);

// The draws of a query are bracketed by these calls; the render device's
// queries implement them.
class GeometryQuerySlot {
public:
    virtual ~GeometryQuerySlot() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
};

class GeometryBatchRenderer : public KindRenderer {
public:
    static constexpr uint32_t INLINE_RANGES = 300;
    static constexpr int32_t MAX_LOD_LEVELS = 5;

    GeometryBatchRenderer();

    // Draws one queued item for one pass: takes the program of the
    // instance's slot for the pass into a copy of `drawCallState`, sets the
    // per-draw uniforms, effects, atlas, alpha test, tint and the model's
    // irradiance, and draws the item's level of detail (the tint pass in its
    // stages). Returns false, drawing nothing, while the slot's shader is not
    // ready.
    bool Render(RenderContext& context, const GeometryBatchRenderItem& item, const DrawCallState& drawCallState,
                const SceneViewData& view, uint32_t renderPassType, SceneEffects& effects);

    // The tint pass: with a secondary tint, part ranges and a visibility
    // list, the parts of stage 1 with the item's tint, then those of stage 2
    // with the secondary tint; otherwise the parts of either stage.
    bool DrawTintStages(RenderContext& context, DrawCallState& state, const GeometryBatchRenderItem& item,
                        Shader& shader, PrimitiveType mode);

    // Draws LOD min(lod, LODs - 1) of the uploaded batch with the state's
    // program: the visible runs of `ranges` in one multi-draw when there is
    // a visibility list and at least one run, else the whole list, split
    // among `queries` (one chunk each) when there are several and the mode
    // is triangles, or between the first query's begin and end when there
    // is one. The state's input assembler is set to the LOD's and cleared
    // again. Returns whether every draw was issued.
    bool DrawParts(RenderContext& context, DrawCallState& state, GeometryBatch& batch, int32_t lod,
                   PrimitiveType mode, std::span<const PartIndexRange> ranges,
                   const ModelVisibilityList* pVisibility, uint32_t stageFilter,
                   std::span<GeometryQuerySlot* const> queries);

    void SetTextureUnits(int32_t atlasUnit, int32_t settingsUnit)
    {
        m_atlasTextureUnit = atlasUnit;
        m_settingsTextureUnit = settingsUnit;
    }
    int32_t GetAtlasTextureUnit() const { return m_atlasTextureUnit; }
    int32_t GetSettingsTextureUnit() const { return m_settingsTextureUnit; }

private:
    // Sends the bones and label deltas of the instance's animation state
    // (the shared defaults without one) through the batch's id maps.
    void UploadVertexTransforms(GeometryBatchInstance& instance, const GeometryBatch& batch, RenderContext& context,
                                Shader& shader);

    int32_t m_atlasTextureUnit = -1;
    int32_t m_settingsTextureUnit = -1;
    vmk::vector<GeometryDrawRange> m_ranges;
    vmk::vector<uint32_t> m_counts;
    vmk::vector<uint64_t> m_offsets;
    // Scratch of the animated draws, refilled for every draw.
    VertexTransformData m_vertexTransforms;
    vmk::vector<BoneMapEntry> m_boneMap;
    vmk::vector<BoneMapEntry> m_labelMap;
};

} // namespace zun::graphics
