#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"

#include <chrono>
#include <utility>

namespace zun::game {

namespace {

// Main thread only, like the queues: a plain integer.
int32_t g_nextJobId = 0;

} // namespace

AssetBuilder::AssetBuilder(ThreadPool* pPool, uint64_t capacity, uint32_t blockNodes, uint32_t maxActive)
    : m_queue(capacity, blockNodes)
    , m_pPool(pPool)
    , m_maxActive(maxActive != 0 ? maxActive : 1)
{
}

AssetBuilder::~AssetBuilder()
{
    // The workers read their requests until Run returns.
    for (Running& running : m_running) {
        running.done.wait();
    }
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
    for (size_t i = 0; i < m_running.size();) {
        Running& running = m_running[i];
        if (running.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        static_cast<void>(running.done.get());
        vmk::shared_ptr<AssetBuilderMain> job = std::move(running.job);
        m_running.erase(m_running.begin() + ptrdiff_t(i));
        job->m_workerResult = std::move(job->m_worker->m_result);
        job->m_worker = nullptr;
        job->OnWorkerResult(job->m_workerResult);
        job->m_workerResult = nullptr;
        if (!job->IsCancelled()) {
            job->SetResultCode(0);
        }
        job->SetState(AssetBuilderMain::STATE_FINISHED);
    }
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
    // The task holds no reference: the job keeps the worker, and everything
    // the worker holds is released here, on the main thread.
    AssetBuilderWorker* pWorker = worker.get();
    m_running.push_back({job, Pool().AddTask([pWorker] { return pWorker->Run(); }, "AssetBuilderWorker")});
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
