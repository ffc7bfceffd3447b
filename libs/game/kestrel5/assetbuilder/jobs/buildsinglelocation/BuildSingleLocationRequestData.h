#pragma once
// The request of a single-location build job: the location types whose
// hill-change setting and footprint apply, the source model to copy, the
// placement (rotation, base height) and the ground grids under the
// location. The creator fills the first seven fields; Process writes the
// sizes and the hill-change setting. No mutex: the worker reads the request
// only after Process, and the main thread does not write it while the
// worker runs. The source model is never changed.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
}

namespace zun::game {

class LocType;

class BuildSingleLocationRequestData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 160;

    BuildSingleLocationRequestData() = default;
    // Releases the grids, then the source model, the footprint type and the
    // hill-change type.
    ~BuildSingleLocationRequestData() override;

    // From the pool (the heap when it is full).
    static vmk::shared_ptr<BuildSingleLocationRequestData> Create();

    vmk::shared_ptr<LocType> hillChangeType;
    vmk::shared_ptr<LocType> footprintType;
    vmk::shared_ptr<graphics::Model> sourceModel;
    // Quarter turns, 0 to 3.
    uint8_t rotation = 0;
    // The location's own height (fine units), taken from every ground
    // height sampled.
    int32_t baseHeight = 0;
    // The ground under the location and the ground of the level above,
    // covering the footprint with one tile to spare on each side.
    GroundHeightGrid floorGrid;
    GroundHeightGrid ceilingGrid;
    // Written by Process: the rotated footprint in fine units and the
    // hill-change type's mode and parameter.
    int32_t sizeX = 0;
    int32_t sizeZ = 0;
    int32_t hillChangeMode = 0;
    int32_t hillChangeParameter = 0;
};

} // namespace zun::game
