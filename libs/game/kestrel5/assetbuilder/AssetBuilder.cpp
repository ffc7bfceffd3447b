#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace zun::game {

namespace {

// Main thread only, like the queues: a plain integer.
int32_t g_nextJobId = 0;

} // namespace

struct AssetBuilder::Completion {
    // Tasks queued whose Run has not returned.
    std::atomic<uint32_t> unfinished{0};
    // The main thread waits while `unfinished` is above this.
    std::atomic<uint32_t> wakeAt{0};
    std::atomic<bool> waiting{false};
    std::mutex mutex;
    std::condition_variable wake;

    // On a pool thread, after the worker's Run: touches neither the job nor
    // the worker, which the main thread may drop from here on.
    void TaskFinished()
    {
        const uint32_t left = unfinished.fetch_sub(1, std::memory_order_seq_cst) - 1;
        // A waiter announces itself before it reads `unfinished` under the
        // mutex, so either it sees this count or this sees it waiting.
        if (waiting.load(std::memory_order_seq_cst) && left <= wakeAt.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> lock(mutex);
            wake.notify_one();
        }
    }

    // Main thread: until at most `target` tasks are unfinished, or the
    // deadline. True when the count was reached.
    bool WaitUntil(uint32_t target, const std::chrono::steady_clock::time_point* pDeadline)
    {
        if (unfinished.load(std::memory_order_acquire) <= target) {
            return true;
        }
        wakeAt.store(target, std::memory_order_relaxed);
        waiting.store(true, std::memory_order_seq_cst);
        bool reached;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto reachedTarget = [&] { return unfinished.load(std::memory_order_seq_cst) <= target; };
            if (pDeadline != nullptr) {
                reached = wake.wait_until(lock, *pDeadline, reachedTarget);
            } else {
                wake.wait(lock, reachedTarget);
                reached = true;
            }
        }
        waiting.store(false, std::memory_order_relaxed);
        return reached;
    }
};

AssetBuilder::AssetBuilder(ThreadPool* pPool, uint64_t capacity, uint32_t blockNodes, uint32_t maxActive)
    : m_queue(capacity, blockNodes)
    , m_pPool(pPool)
    , m_completion(vmk::make_shared<Completion>())
    , m_maxActive(maxActive != 0 ? maxActive : 1)
{
}

AssetBuilder::~AssetBuilder()
{
    // The workers read their requests until Run returns.
    m_completion->WaitUntil(0, nullptr);
}

int32_t AssetBuilder::GetNextJobId()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    return g_nextJobId;
}

void AssetBuilder::SetNextJobId(int32_t id)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    g_nextJobId = id;
}

ThreadPool& AssetBuilder::Pool()
{
    if (m_pPool == nullptr) {
        m_pPool = &ThreadPool::GetSingleton();
    }
    return *m_pPool;
}

void AssetBuilder::SubmitJob(const vmk::shared_ptr<AssetBuilderMain>& job)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(job != nullptr);
    if (!m_queue.Insert(job, job->GetPriority())) {
        job->Cancel();
        return;
    }
    const int32_t id = g_nextJobId;
    job->SetId(id);
    g_nextJobId = id >= MAX_JOB_ID ? 0 : id + 1;
    job->SetState(AssetBuilderMain::STATE_QUEUED);
}

void AssetBuilder::CollectFinishedWorkers()
{
    // One pass in hand-out order: finished jobs are applied, the others
    // close up behind the last one kept.
    size_t kept = 0;
    for (size_t i = 0; i < m_running.size(); ++i) {
        Running& running = m_running[i];
        if (!running.pWorker->m_runFinished.load(std::memory_order_acquire)) {
            if (kept != i) {
                m_running[kept] = std::move(running);
            }
            ++kept;
            continue;
        }
        vmk::shared_ptr<AssetBuilderMain> job = std::move(running.job);
        job->m_workerResult = std::move(job->m_worker->m_result);
        job->m_worker = nullptr;
        job->OnWorkerResult(job->m_workerResult);
        job->m_workerResult = nullptr;
        if (!job->IsCancelled()) {
            job->SetResultCode(0);
        }
        job->SetState(AssetBuilderMain::STATE_FINISHED);
    }
    m_running.resize(kept);
}

bool AssetBuilder::WaitForWorkers(std::chrono::microseconds timeout)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    const uint32_t running = uint32_t(m_running.size());
    if (running == 0) {
        return false;
    }
    // A pool thread is out of jobs once fewer than the pool's threads are
    // unfinished; with fewer jobs than threads, one must have finished.
    const uint32_t threads = Pool().GetNumWorkers();
    const uint32_t target = running > threads ? threads - 1 : running - 1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    return m_completion->WaitUntil(target, &deadline);
}

bool AssetBuilder::StepProcess(const vmk::shared_ptr<AssetBuilderMain>& job, void* pContext0, void* pContext1)
{
    if (job->IsCancelled()) {
        return false;
    }
    const DataStatus* status = job->Process(pContext0, pContext1);
    if (status == DataStatus::NOTLOADED) {
        return true;
    }
    if (status != DataStatus::READY) {
        job->SetState(AssetBuilderMain::STATE_FINISHED);
        return false;
    }
    vmk::shared_ptr<AssetBuilderWorker> worker = job->CreateWorker();
    ZUN_ASSERT(worker != nullptr);
    worker->m_request = job->GetRequest();
    job->m_worker = worker;
    job->SetState(AssetBuilderMain::STATE_RUNNING);
    // The task holds no reference to the job or the worker: the job keeps
    // the worker, and everything the worker holds is released here, on the
    // main thread. It marks the worker finished as its last use of it.
    AssetBuilderWorker* pWorker = worker.get();
    m_running.push_back({job, pWorker});
    m_completion->unfinished.fetch_add(1, std::memory_order_relaxed);
    Pool().AddTaskNoWait(
        [pWorker, completion = m_completion] {
            pWorker->Run();
            pWorker->m_runFinished.store(true, std::memory_order_release);
            completion->TaskFinished();
        },
        "AssetBuilderWorker");
    return false;
}

void AssetBuilder::Update(void* pContext0, void* pContext1)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    CollectFinishedWorkers();
    // Jobs waiting for their inputs, in the order they were taken.
    vmk::vector<vmk::shared_ptr<AssetBuilderMain>> waiting;
    waiting.swap(m_processing);
    for (const vmk::shared_ptr<AssetBuilderMain>& job : waiting) {
        if (StepProcess(job, pContext0, pContext1)) {
            m_processing.push_back(job);
        }
    }
    while (GetActiveCount() < m_maxActive) {
        vmk::shared_ptr<AssetBuilderMain> job = m_queue.PopFront();
        if (job == nullptr) {
            break;
        }
        job->SetState(AssetBuilderMain::STATE_PROCESSING);
        if (StepProcess(job, pContext0, pContext1)) {
            m_processing.push_back(job);
        }
    }
}

} // namespace zun::game
