#pragma once
// The worker half of the single-location build job: copies the request's
// source model without creating GPU objects, then, by the hill-change mode,
// leaves the copy as it is (0), computes a tilt for the location (3,
// "Rotate") or fits the copy to the ground grids (any other mode).
// The copy's upload, when the source was uploaded, is the main half's
// (BuildSingleLocationMain).

#include "libs/game/kestrel5/assetbuilder/AssetBuilderWorker.h"

namespace zun::game {

class BuildSingleLocationWorker final : public AssetBuilderWorker {
public:
    static constexpr int POOL_CAPACITY = 128;
    static constexpr int32_t PRIORITY = 12;

    BuildSingleLocationWorker() = default;
    ~BuildSingleLocationWorker() override = default;

    static vmk::shared_ptr<BuildSingleLocationWorker> Create();

    int32_t GetPriority() const override { return PRIORITY; }
    // READY in every case; no result without a request or a source model.
    const DataStatus* Run() override;
};

} // namespace zun::game
