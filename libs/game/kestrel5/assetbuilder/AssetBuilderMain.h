#pragma once
// The main-thread half of an asset-builder job: it gathers and checks its
// inputs, publishes a request (Process), makes the worker half
// (CreateWorker) and applies the worker's result (OnWorkerResult). Jobs are
// queued by priority (AssetBuilderJobQueue) and driven by the runner
// (AssetBuilder::Update); docs/asset-builder-jobs.md has the road of a job
// and its states.
//
// Threads: everything here runs on the main thread, and id, state and the
// cancelled flag are main-thread only (asserted). A worker shares only the
// request and result data, through shared pointers.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilderWorker.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <cstdint>

namespace zun::game {

class AssetBuilderMain {
public:
    // Job states; the values between queued and finished are the runner's.
    static constexpr int32_t STATE_CREATED = 0;
    static constexpr int32_t STATE_QUEUED = 1;
    static constexpr int32_t STATE_PROCESSING = 2;
    static constexpr int32_t STATE_RUNNING = 3;
    static constexpr int32_t STATE_FINISHED = 6;

    AssetBuilderMain(int32_t kind, int32_t priority);
    AssetBuilderMain(const AssetBuilderMain&) = delete;
    AssetBuilderMain& operator=(const AssetBuilderMain&) = delete;
    // Releases the spare slots, then the request.
    virtual ~AssetBuilderMain();

    // Sets the cancelled flag. A kind whose worker holds its request's
    // mutex releases its data only when it gets the mutex without waiting.
    virtual void Cancel();
    // Publishes the request: MISSING without its input, NOTLOADED while an
    // input is not ready (ask again later), READY once m_request is set.
    virtual const DataStatus* Process(void* pContext0, void* pContext1) = 0;
    virtual vmk::shared_ptr<AssetBuilderWorker> CreateWorker() = 0;
    // Applies the worker's result; returns the argument.
    virtual vmk::shared_ptr<AssetBuilderData> OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result);
    // The kind's published request.
    virtual vmk::shared_ptr<AssetBuilderData> GetResult() = 0;

    int32_t GetId() const;
    void SetId(int32_t id);
    int32_t GetKind() const { return m_kind; }
    // Read once at submission; never changes.
    int32_t GetPriority() const { return m_priority; }
    int32_t GetState() const;
    void SetState(int32_t state);
    bool IsCancelled() const;
    // 0 once a worker's result was applied to the job, not cancelled;
    // -1 otherwise.
    int32_t GetResultCode() const;
    void SetResultCode(int32_t code);

    const vmk::shared_ptr<AssetBuilderData>& GetRequest() const { return m_request; }

protected:
    // Set by Process when it publishes the request.
    vmk::shared_ptr<AssetBuilderData> m_request;
    // Cancel's own part, for kinds that override it.
    void SetCancelled();

private:
    friend class AssetBuilder;

    int32_t m_id = -1;
    int32_t m_kind;
    int32_t m_priority;
    bool m_cancelled = false;
    int32_t m_state = STATE_CREATED;
    // -1 until the runner applied a worker's result to the job (0).
    int32_t m_resultCode = -1;
    // The runner's: the worker while it runs, its result until applied.
    vmk::shared_ptr<AssetBuilderWorker> m_worker;
    vmk::shared_ptr<AssetBuilderData> m_workerResult;
};

} // namespace zun::game
