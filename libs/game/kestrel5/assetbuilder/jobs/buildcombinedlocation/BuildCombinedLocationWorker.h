#pragma once
// The worker half of the combined-location build job: under the request's
// mutex it sorts the requested locations into merge groups (first fit: at
// most 300 members and fewer than 65536 most-detailed-level indices, one
// texture atlas, the same shadow and terrain flags), merges each group's
// placed copies into one model and copies every location that cannot be
// merged (animated, or a model over several atlases) on its own. It reads
// only the request: the descriptors and the request's own model copies.
// No GPU object is made here; the main half resolves atlases and uploads.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderWorker.h"

namespace zun::game {

class BuildCombinedLocationWorker final : public AssetBuilderWorker {
public:
    static constexpr int POOL_CAPACITY = 96;
    static constexpr int32_t PRIORITY = 10;
    // Group limits.
    static constexpr size_t MAX_GROUP_MEMBERS = 300;
    static constexpr uint32_t MAX_GROUP_INDICES = 65535;

    BuildCombinedLocationWorker() = default;
    ~BuildCombinedLocationWorker() override = default;

    static vmk::shared_ptr<BuildCombinedLocationWorker> Create();

    int32_t GetPriority() const override { return PRIORITY; }
    // READY with the result (none without a request); MISSING, with no
    // result, when a requested location's model is absent.
    const DataStatus* Run() override;
};

} // namespace zun::game
