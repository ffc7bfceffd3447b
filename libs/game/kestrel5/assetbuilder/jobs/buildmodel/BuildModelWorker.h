#pragma once
// The worker half of the model build job: under the request's mutex it
// decodes every packet into one part model, edits the part as the request
// says and merges it into the target, then runs the material steps for
// construct amounts of 2 and more. The atlas and upload steps are the main
// half's (BuildModelMain). Nothing here creates GPU objects.
//
// A request emptied by Cancel, or one the worker refuses (a malformed
// packet, or a request whose shape it cannot follow), gives an empty
// result, with one warning on the model channel for a refusal.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderWorker.h"

namespace zun::game {

class BuildModelWorker final : public AssetBuilderWorker {
public:
    static constexpr int POOL_CAPACITY = 2048;
    static constexpr int32_t PRIORITY = 50;

    BuildModelWorker() = default;
    ~BuildModelWorker() override = default;

    static vmk::shared_ptr<BuildModelWorker> Create();

    int32_t GetPriority() const override { return PRIORITY; }
    // READY in every case.
    const DataStatus* Run() override;
};

} // namespace zun::game
