#pragma once
// The worker half of the animation build job: under the request's mutex it
// constructs the request's animation in place and hands the same object
// back as its result. A request emptied by Cancel gives an empty result.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderWorker.h"

namespace zun::game {

class BuildAnimationWorker final : public AssetBuilderWorker {
public:
    static constexpr int POOL_CAPACITY = 192;

    BuildAnimationWorker() = default;
    ~BuildAnimationWorker() override = default;

    static vmk::shared_ptr<BuildAnimationWorker> Create();

    int32_t GetPriority() const override { return 0; }
    // READY in every case.
    const DataStatus* Run() override;
};

} // namespace zun::game
