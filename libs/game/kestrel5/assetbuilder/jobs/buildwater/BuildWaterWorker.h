#pragma once
// The worker half of the water build job: builds one water patch per area
// of the request, in order, and keeps what each produced (bounds, valid
// flag, geometry) with a copy of its area. The patches are made and dropped
// on the worker and create no GPU objects; uploading is for the main thread
// (CreateWaterPatch of a record).

#include "libs/game/kestrel5/assetbuilder/AssetBuilderWorker.h"

namespace zun::game {

class BuildWaterWorker final : public AssetBuilderWorker {
public:
    static constexpr int POOL_CAPACITY = 16;
    static constexpr int32_t PRIORITY = 40;

    BuildWaterWorker() = default;
    ~BuildWaterWorker() override = default;

    static vmk::shared_ptr<BuildWaterWorker> Create();

    int32_t GetPriority() const override { return PRIORITY; }
    // READY in every case: without a request the result is emptied;
    // without an area list the result has no records.
    const DataStatus* Run() override;
};

} // namespace zun::game
