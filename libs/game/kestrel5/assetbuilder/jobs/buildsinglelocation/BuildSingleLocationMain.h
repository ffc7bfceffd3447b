#pragma once
// The single-location build job: prepares the model of one stand-alone
// location, a copy of its source model laid on the ground under it by the
// location type's hill-change setting, or, for "Rotate", an unchanged copy
// with a tilt transform for the location (BuildSingleLocationResultData).
//
// Nothing in the client makes these jobs yet. A creator fills a request
// (types, source model, rotation, base height, grids), makes the job and
// submits it; Process completes the request, the worker copies and fits,
// and OnWorkerResult, on the main thread, gives the copy the source's atlas
// references and, when the source was uploaded, uploads the copy. A
// cancelled job's copy is neither changed nor uploaded and is let go here,
// on the main thread. Main thread, except the worker's Run;
// docs/asset-builder-jobs.md.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationRequestData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class BuildSingleLocationMain final : public AssetBuilderMain {
public:
    static constexpr int POOL_CAPACITY = 160;
    static constexpr int32_t KIND = 2;
    static constexpr int32_t DEFAULT_PRIORITY = 256;

    BuildSingleLocationMain(const vmk::shared_ptr<BuildSingleLocationRequestData>& request, int32_t priority);
    // Releases the request.
    ~BuildSingleLocationMain() override;

    // The pool's allocation (the heap beyond).
    static vmk::shared_ptr<BuildSingleLocationMain> Create(
        const vmk::shared_ptr<BuildSingleLocationRequestData>& request, int32_t priority = DEFAULT_PRIORITY);

    // MISSING, changing nothing, without a request or without either type
    // or the source model; otherwise writes the sizes and the hill-change
    // setting, publishes the request and answers READY. The contexts are not
    // used.
    const DataStatus* Process(void* pContext0, void* pContext1) override;
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override;
    // Returns its argument.
    vmk::shared_ptr<AssetBuilderData> OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result) override;
    // The request data.
    vmk::shared_ptr<AssetBuilderData> GetResult() override;

    const vmk::shared_ptr<BuildSingleLocationRequestData>& GetRequestData() const { return m_requestData; }

private:
    vmk::shared_ptr<BuildSingleLocationRequestData> m_requestData;
};

} // namespace zun::game
