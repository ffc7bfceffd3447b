#pragma once
// The result of a single-location build job: the fitted copy of the source
// model and, for the "Rotate" hill-change mode, the tilt transform to apply
// to the location instead (all zero otherwise).

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
}

namespace zun::game {

class BuildSingleLocationResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 160;

    BuildSingleLocationResultData() = default;
    // Releases the model.
    ~BuildSingleLocationResultData() override;

    // From the pool (the heap when it is full), with everything empty.
    static vmk::shared_ptr<BuildSingleLocationResultData> Create();

    vmk::shared_ptr<graphics::Model> model;
    // 1 when tiltTransform applies.
    uint8_t hasTilt = 0;
    // Row by row; rows 0-2 the rotation, row 3 the translation.
    alignas(16) float tiltTransform[4][4] = {};
};

} // namespace zun::game
