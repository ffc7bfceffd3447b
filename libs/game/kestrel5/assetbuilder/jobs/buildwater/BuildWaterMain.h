#pragma once
// The water build job: builds the water patches of a list of water areas on
// a worker (BuildWaterWorker). The main half only publishes its input and
// passes the worker's result on unchanged; it changes nothing in the scene.
//
// Nothing in the client makes these jobs yet. A creator makes the input
// (BuildWaterMainResultData::Create with the areas, copied in), makes the
// job and submits it; on the main thread it then turns each record of the
// result into a patch (CreateWaterPatch) for a water entity. Main thread,
// except the worker's Run; docs/asset-builder-jobs.md.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class BuildWaterMain final : public AssetBuilderMain {
public:
    static constexpr int POOL_CAPACITY = 16;
    static constexpr int32_t KIND = 4;
    static constexpr int32_t DEFAULT_PRIORITY = 256;

    BuildWaterMain(const vmk::shared_ptr<BuildWaterMainResultData>& request, int32_t priority);
    // Releases the input.
    ~BuildWaterMain() override;

    // The pool's allocation (the heap beyond).
    static vmk::shared_ptr<BuildWaterMain> Create(const vmk::shared_ptr<BuildWaterMainResultData>& request,
                                                  int32_t priority = DEFAULT_PRIORITY);

    // MISSING without an input; otherwise publishes it and answers READY.
    // Never NOTLOADED. The contexts are not used.
    const DataStatus* Process(void* pContext0, void* pContext1) override;
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override;
    // The input (the published request), not the worker's result.
    vmk::shared_ptr<AssetBuilderData> GetResult() override;

    const vmk::shared_ptr<BuildWaterMainResultData>& GetRequestData() const { return m_requestData; }

private:
    vmk::shared_ptr<BuildWaterMainResultData> m_requestData;
};

} // namespace zun::game
