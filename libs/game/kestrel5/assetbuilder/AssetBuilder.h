#pragma once
// The asset builder: owns the job queue, numbers accepted jobs, and runs
// them. Update is the runner, called once per frame on the main thread:
// - workers that finished hand their result to their job's OnWorkerResult
//   here, on the main thread, and the job is finished (state 6);
// - jobs taken off the queue are asked to Process until READY (NOTLOADED:
//   again next frame; MISSING: the job ends, finished without a result; a
//   cancelled job is dropped), then their worker's Run goes to the pool;
// - further jobs are taken off the queue, highest priority first, while
//   fewer than the active limit are being processed or run.
// The runner never waits for a worker inside Update: one pass over the
// running jobs collects every worker that finished, in hand-out order. A
// frame loop with nothing else to do may block in WaitForWorkers, which a
// finishing worker ends once a pool worker has run out of jobs (or every
// job has finished), instead of polling. The last references to a worker and its result are dropped here,
// on the main thread, never on a pool worker (results may hold GPU
// resources). Destruction waits for workers still running.
//
// Main thread only (asserted); docs/asset-builder-jobs.md.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderJobQueue.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <chrono>
#include <cstdint>

namespace zun {
class ThreadPool;
}

namespace zun::game {

class AssetBuilderMain;
class AssetBuilderWorker;

class AssetBuilder {
public:
    static constexpr uint64_t DEFAULT_CAPACITY = 4096;
    static constexpr uint32_t DEFAULT_BLOCK_NODES = 512;
    // The highest id before the numbering starts again at 0.
    static constexpr int32_t MAX_JOB_ID = 0xFFFF;

    // pPool: where workers run (null: the process pool "TPSingleton", found
    // on first use). maxActive: jobs processed or running at once.
    explicit AssetBuilder(ThreadPool* pPool = nullptr, uint64_t capacity = DEFAULT_CAPACITY,
                          uint32_t blockNodes = DEFAULT_BLOCK_NODES, uint32_t maxActive = 16);
    ~AssetBuilder();
    AssetBuilder(const AssetBuilder&) = delete;
    AssetBuilder& operator=(const AssetBuilder&) = delete;

    // Queues the job (state 1, the next id) or cancels it when refused.
    void SubmitJob(const vmk::shared_ptr<AssetBuilderMain>& job);
    // One step of the runner; the contexts are passed to Process.
    void Update(void* pContext0 = nullptr, void* pContext1 = nullptr);
    // Blocks the main thread until a worker has finished and fewer workers
    // run than the pool has threads (so the next Update has results to
    // apply and room to hand out), or until `timeout` has passed. Returns at
    // once when no worker runs. True when a finished worker waits for the
    // next Update.
    bool WaitForWorkers(std::chrono::microseconds timeout);

    AssetBuilderJobQueue& GetQueue() { return m_queue; }
    // Jobs taken off the queue and not yet finished or dropped.
    uint32_t GetActiveCount() const { return uint32_t(m_processing.size() + m_running.size()); }
    bool IsIdle() const { return m_queue.GetCount() == 0 && GetActiveCount() == 0; }

    // The process-wide job number counter (the next id handed out).
    static int32_t GetNextJobId();
    static void SetNextJobId(int32_t id);

private:
    // Shared by the runner and the pool tasks it queued, which keep it
    // alive until they return: the count of tasks whose Run has not
    // returned, and the wake-up of a main thread waiting for them.
    struct Completion;

    struct Running {
        vmk::shared_ptr<AssetBuilderMain> job;
        AssetBuilderWorker* pWorker;
    };

    ThreadPool& Pool();
    void CollectFinishedWorkers();
    // False when the job leaves the processing list.
    bool StepProcess(const vmk::shared_ptr<AssetBuilderMain>& job, void* pContext0, void* pContext1);

    AssetBuilderJobQueue m_queue;
    ThreadPool* m_pPool;
    vmk::shared_ptr<Completion> m_completion;
    uint32_t m_maxActive;
    vmk::vector<vmk::shared_ptr<AssetBuilderMain>> m_processing;
    vmk::vector<Running> m_running;
};

} // namespace zun::game
