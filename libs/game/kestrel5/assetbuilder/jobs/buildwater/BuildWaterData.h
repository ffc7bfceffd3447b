#pragma once
// The data of the water build job. The creator gives the job its water
// areas (and, where it has them, each area's surface mesh); the request
// keeps its own copy of both, which no one changes after it is made, so the
// worker reads it without a lock while the main thread goes on with its own
// lists. The worker's result holds one BuiltWaterPatch per area, in the
// order of the areas: the bounds and valid flag of the patch built from the
// area, a copy of the area and the patch's geometry lists.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/graphics/kestrel7/water/WaterPatch.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zun::game {

// One body of water to build a patch from: the engine's water definition.
using WaterArea = graphics::WaterDefinition;

// The surface mesh of one area (the terrain build's water mesh, cut to the
// area): three indices per triangle into the vertices.
struct WaterAreaMesh {
    std::vector<uint16_t> m_indices;
    std::vector<graphics::WaterVertex> m_vertices;
};

struct BuiltWaterPatch {
    // Empty until the patch's bounds are stored.
    AABB m_bounds;
    WaterArea m_area;
    std::vector<uint16_t> m_indices;
    std::vector<graphics::WaterVertex> m_vertices;
    // 1 once a patch was built from the area.
    uint8_t m_valid = 0;
};

// The main half's input, published as the worker's request.
class BuildWaterMainResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 32;

    BuildWaterMainResultData() = default;
    // Releases the meshes, then the areas.
    ~BuildWaterMainResultData() override;

    // From the pool (the heap when it is full), with no areas.
    static vmk::shared_ptr<BuildWaterMainResultData> Create();
    // The same, holding copies of `areas` and `meshes` (meshes: none, or
    // one per area in the same order).
    static vmk::shared_ptr<BuildWaterMainResultData> Create(const std::vector<WaterArea>& areas,
                                                           const std::vector<WaterAreaMesh>& meshes = {});

    // Copies the lists in; main thread, before the request is published.
    // Mesh i goes with area i; a list of meshes whose size differs from the
    // areas' is not taken (the patches are built without geometry).
    void SetAreas(const std::vector<WaterArea>& areas, const std::vector<WaterAreaMesh>& meshes = {});

    // Null: no area list. Never changed once set: SetAreas replaces it.
    std::shared_ptr<const std::vector<WaterArea>> m_areas;
    // Null, or one mesh per area.
    std::shared_ptr<const std::vector<WaterAreaMesh>> m_meshes;
};

class BuildWaterWorkerResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 32;

    BuildWaterWorkerResultData() = default;
    ~BuildWaterWorkerResultData() override;

    static vmk::shared_ptr<BuildWaterWorkerResultData> Create();

    std::vector<BuiltWaterPatch> m_patches;
};

// The pool of the water patches (the heap when it is full): the worker's
// temporary patches and the patches water entities hold.
inline constexpr int WATER_PATCH_POOL_CAPACITY = 196;
vmk::shared_ptr<graphics::WaterPatch> CreateWaterPatch(const WaterArea& area);

// Main thread: the patch of a built record, for a water entity. The patch
// takes the record's geometry and uploads it; null for a record that is not
// valid. A record without geometry gives a patch that draws nothing.
vmk::shared_ptr<graphics::WaterPatch> CreateWaterPatch(BuiltWaterPatch& record);

} // namespace zun::game
