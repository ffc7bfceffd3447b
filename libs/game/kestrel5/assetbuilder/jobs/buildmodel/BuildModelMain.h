#pragma once
// The model build job: builds one kestrel7 Model from the model packets of
// its request (BuildModelRequestData) up to a constructed state of 1 to 4.
// The worker (BuildModelWorker) decodes, edits and merges the parts and,
// from 2 on, runs the material steps; this main-thread half waits for the
// renderer core before it publishes the request, and afterwards attaches
// the texture atlases (3) and packs and uploads the model (4).
//
// Nothing in the client makes these jobs yet. A creator fills a request
// (at least its packets; the job makes the target model when the request
// has none), makes the job with the core and the construct amount, submits
// it and polls it through a BuildModelReference, which takes m_model once
// the job is finished at the asked state. A request without packets is
// MISSING at Process; one the worker refuses ends the job without a model.
//
// Cancel empties the request and the model only when it gets the request's
// mutex at once; while the worker runs it only sets the flag, and the
// result is then dropped here, on the main thread, so a model never dies on
// a worker. Main thread, except the worker's Run; docs/asset-builder-jobs.md.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/game/kestrel5/assetbuilder/ModelReference.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
struct KS7Core;
} // namespace zun::graphics

namespace zun::game {

class BuildModelMain final : public AssetBuilderMain {
public:
    static constexpr int POOL_CAPACITY = 2048;
    static constexpr int32_t KIND = 1;
    static constexpr int32_t DEFAULT_PRIORITY = 256;

    // `constructAmount` (1 to 4) is written to the request too; a request
    // without a target model gets a new, empty one.
    BuildModelMain(graphics::KS7Core* pCore, const vmk::shared_ptr<BuildModelRequestData>& request,
                   uint8_t constructAmount, int32_t priority);
    // Releases the request, then the model.
    ~BuildModelMain() override;

    // The pool's allocation (the heap beyond).
    static vmk::shared_ptr<BuildModelMain> Create(graphics::KS7Core* pCore,
                                                  const vmk::shared_ptr<BuildModelRequestData>& request,
                                                  uint8_t constructAmount, int32_t priority = DEFAULT_PRIORITY);

    void Cancel() override;
    // MISSING without a request or without packets (with a warning);
    // NOTLOADED while the core is not ready; otherwise READY with the
    // request published, holding the core's materials and atlas manager. The contexts are not used.
    const DataStatus* Process(void* pContext0, void* pContext1) override;
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override;
    vmk::shared_ptr<AssetBuilderData> OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result) override;
    // The request data (its `model` is m_model once built).
    vmk::shared_ptr<AssetBuilderData> GetResult() override;

    const vmk::shared_ptr<BuildModelRequestData>& GetRequestData() const { return m_requestData; }

    // Read by the model handles (ModelReference).
    uint8_t m_constructAmount;
    graphics::KS7Core* m_ks7Core;
    // Empty until a result is applied.
    vmk::shared_ptr<graphics::Model> m_model;

private:
    void ApplyResult(const vmk::shared_ptr<graphics::Model>& model);

    vmk::shared_ptr<BuildModelRequestData> m_requestData;
};

using BuildModelReference = ModelReference<BuildModelMain>;

} // namespace zun::game
