#pragma once
// Merges many placed models into one destination model, so that the static
// locations of a map area draw with few batches. The caller copies each
// location's model, places the copy and adds it; Finish then builds the
// merged batches. Source instances whose materials and render state agree
// with a destination instance are queued for it while the destination
// stays within the 16-bit index and vertex range and (keeping animation)
// the per-batch bone, label and billboard-label limits; any other becomes a
// new destination instance. Finish averages the normals of coincident
// vertices of the smooth batches, so that seams between merged pieces
// shade smoothly.
//
// Order: Begin, any number of AddModel, Finish; then Begin again. The
// sources must outlive Finish. The helper and its destination belong to
// one thread at a time.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialEntry.h"
#include "libs/graphics/kestrel7/model/BillboardBatchCombineHelper.h"
#include "libs/graphics/kestrel7/model/GeometryBatchCombineHelper.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::graphics {

class Model;
class TextureAtlasManager;

class ModelCombineHelper {
public:
    // Merge limits of one destination instance.
    static constexpr uint32_t MAX_COMBINED_INDICES = 65535;
    static constexpr uint32_t MAX_GEOMETRY_VERTICES = GeometryBatch::MAX_VERTICES;

    ModelCombineHelper() = default;
    ModelCombineHelper(const ModelCombineHelper&) = delete;
    ModelCombineHelper& operator=(const ModelCombineHelper&) = delete;

    // Starts filling `destination`; `keepAnimation` keeps the bone, label
    // and billboard-label ids of every merged instance.
    void Begin(Model& destination, bool keepAnimation);
    // Merges `source` (identity local transform; a null source is skipped):
    // its state, box, hash and particle sources go to the destination and
    // its instances are queued into destination instances or copied as new
    // ones. Textures must fit this thread's test atlas of the manager's
    // atlas desc (`compressedTextures` as for the atlas). The source is not
    // changed except that its particle sources become shared.
    void AddModel(const Model* source, TextureAtlasManager& manager, int32_t compressedTextures);
    // Appends every queued instance, averages the normals, sorts the parts,
    // packs the geometry vertex data and resets the helper.
    void Finish();

    // Gives every vertex of the destination's smooth, shown geometry
    // batches that shares its position with other such vertices the
    // normalised sum of their normals (a zero sum is left alone).
    static void AverageNormals(Model& destination);

    const Model* GetDestination() const { return m_destinationModel; }
    size_t GetGeometryRecordCount() const { return m_geometryRecords.size(); }
    size_t GetBillboardRecordCount() const { return m_billboardRecords.size(); }

private:
    void Reset();

    Model* m_destinationModel = nullptr;
    bool m_keepAnimation = false;
    vmk::vector<GeometryBatchCombineHelper> m_geometryRecords;
    vmk::vector<BillboardBatchCombineHelper> m_billboardRecords;
    // The textures of a destination and a source, asked of the atlas in
    // AddModel: kept between calls so that each trial reuses its room (a
    // list of its own each time was an allocation per source).
    vmk::vector<TextureAtlasMaterialEntry> m_atlasTrial;
};

} // namespace zun::graphics
