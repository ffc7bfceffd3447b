#include "libs/hal/thread/ThreadPool.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/AutoSingleton.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/allocator/Bucket.h"

#include <cstdio>
#include <thread>

namespace zun {

namespace {

struct WorkerBucket {
    uint64_t m_slotSize;
    uint64_t m_slotCount;
    uint64_t m_alignment;
};

constexpr uint64_t WORKER_ROOT_SLOTS = 512;
constexpr WorkerBucket WORKER_BUCKETS[] = {
    {4, 16, 4}, {8, 32, 8}, {16, 32, 16}, {32, 32, 32}, {48, 8, 16}, {64, 8, 64}, {96, 24, 32}, {128, 64, 64},
};

std::mutex g_singletonMutex;

void SetUpWorkerBuckets()
{
    vmk::Bucket::Init(WORKER_ROOT_SLOTS, 0);
    for (const WorkerBucket& bucket : WORKER_BUCKETS) {
        vmk::Bucket::CreateBucket(bucket.m_slotSize, bucket.m_slotCount, bucket.m_alignment);
    }
}

} // namespace

ThreadPool::ThreadPool(uint32_t numWorkers, const char* name)
{
    Start(numWorkers, name);
}

void ThreadPool::Start(uint32_t numWorkers, const char* name)
{
    ZUN_ASSERT_MSG(numWorkers >= 1, "A thread pool needs at least one worker");
    // Workers read the name after the caller's text may be gone.
    m_name = name != nullptr ? name : "";
    m_queueMutexes = std::make_unique<std::mutex[]>(numWorkers);
    m_queued = std::make_unique<std::atomic<int32_t>[]>(numWorkers);
    m_queues = std::make_unique<vmk::deque<ThreadPoolTask>[]>(numWorkers);
    m_pending.store(0, std::memory_order_relaxed);
    m_starts.reserve(numWorkers);
    m_workers.resize(numWorkers);
    for (uint32_t i = 0; i < numWorkers; ++i) {
        m_starts.push_back(WorkerStart{this, i});
    }
    for (uint32_t i = 0; i < numWorkers; ++i) {
        const int status = CreatePThread(&m_workers[i], nullptr, &ThreadPool::WorkerEntry, &m_starts[i]);
        ZUN_ASSERT_MSG(status == 0, "Cannot start thread-pool worker %u (error %d)", i, status);
    }
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop.store(true, std::memory_order_release);
        m_wake.notify_all();
    }
    for (pthread_t worker : m_workers) {
        pthread_join(worker, nullptr);
    }
}

void ThreadPool::Enqueue(ThreadPoolTask&& task)
{
    const uint32_t queue = m_nextQueue.fetch_add(1, std::memory_order_relaxed) % GetNumWorkers();
    {
        std::lock_guard<std::mutex> lock(m_queueMutexes[queue]);
        if (m_stop.load(std::memory_order_acquire)) {
            ZUN_FAIL("Cannot add tasks to the threadpool after stopping it");
        }
        m_queues[queue].push_back(std::move(task));
        m_queued[queue].fetch_add(1, std::memory_order_seq_cst);
        m_stealable.fetch_add(1, std::memory_order_seq_cst);
        m_pending.fetch_add(1, std::memory_order_release);
    }
    // A worker counts itself asleep before it last looks for work, so either
    // it sees this task or this sees it asleep.
    if (m_sleeping.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wake.notify_one();
    }
}

void ThreadPool::EnqueuePinned(vmk::vector<ThreadPoolTask>& tasks)
{
    for (uint32_t i = 0; i < GetNumWorkers(); ++i) {
        std::lock_guard<std::mutex> lock(m_queueMutexes[i]);
        if (m_stop.load(std::memory_order_acquire)) {
            ZUN_FAIL("Cannot add tasks to the threadpool after stopping it");
        }
        m_queues[i].push_back(std::move(tasks[i]));
        m_queued[i].fetch_add(1, std::memory_order_seq_cst);
        m_pending.fetch_add(1, std::memory_order_release);
    }
    if (m_sleeping.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wake.notify_all();
    }
}

void* ThreadPool::WorkerEntry(void* pStart)
{
    const auto* pWorker = static_cast<const WorkerStart*>(pStart);
    pWorker->m_pPool->WorkerMain(pWorker->m_index);
    return nullptr;
}

void ThreadPool::NoteTaken(uint32_t queue, bool stealable)
{
    m_queued[queue].fetch_sub(1, std::memory_order_release);
    if (stealable) {
        m_stealable.fetch_sub(1, std::memory_order_release);
    }
    m_pending.fetch_sub(1, std::memory_order_release);
}

bool ThreadPool::TrySteal(uint32_t victim, ThreadPoolTask& task)
{
    std::unique_lock<std::mutex> lock(m_queueMutexes[victim], std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    // The newest stealable task: a pinned one at the back must not hide the
    // stealable ones before it.
    vmk::deque<ThreadPoolTask>& queue = m_queues[victim];
    for (auto it = queue.end(); it != queue.begin();) {
        --it;
        if (it->m_stealable) {
            task = std::move(*it);
            queue.erase(it);
            NoteTaken(victim, true);
            return true;
        }
    }
    return false;
}

void ThreadPool::WorkerMain(uint32_t index)
{
    char name[64];
    snprintf(name, sizeof(name), "%s-%d", m_name.c_str(), static_cast<int>(index));
    this_thread::SetName(name);
    SetUpWorkerBuckets();

    const uint32_t numWorkers = GetNumWorkers();
    uint32_t victim = 0;
    for (;;) {
        {
            // Sleep until there is something this worker can take: a worker
            // that cannot run a task pinned to another must not spin on it.
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_sleeping.fetch_add(1, std::memory_order_seq_cst);
            m_wake.wait(lock, [&] { return m_stop.load(std::memory_order_seq_cst) || CanTake(index); });
            m_sleeping.fetch_sub(1, std::memory_order_seq_cst);
        }

        ThreadPoolTask task;
        bool haveTask = false;
        {
            std::lock_guard<std::mutex> lock(m_queueMutexes[index]);
            vmk::deque<ThreadPoolTask>& queue = m_queues[index];
            if (!queue.empty()) {
                task = std::move(queue.front());
                queue.pop_front();
                NoteTaken(index, task.m_stealable);
                haveTask = true;
            } else if (m_stop.load(std::memory_order_acquire) && m_stealable.load(std::memory_order_acquire) == 0) {
                // Nothing left that this worker may run. Anything submitted
                // from now on finds the stop flag under its queue's mutex.
                break;
            } else {
                if (victim != index) {
                    haveTask = TrySteal(victim, task);
                }
                victim = (victim + 1) % numWorkers;
            }
        }
        if (haveTask) {
            task.m_function();
        }
    }
}

vmk::vector<std::pair<uint32_t, uint32_t>> ThreadPool::CreateWorkGroups(uint32_t items, uint32_t limit) const
{
    const uint32_t numWorkers = GetNumWorkers();
    const uint32_t groups = limit != 0 && limit < numWorkers ? limit : numWorkers;
    const uint32_t base = items / groups;
    uint32_t extra = items % groups;
    vmk::vector<std::pair<uint32_t, uint32_t>> workGroups;
    uint32_t begin = 0;
    while (begin < items) {
        uint32_t count = base < items - begin ? base : items - begin;
        if (extra > 0) {
            ++count;
            --extra;
        }
        workGroups.emplace_back(begin, begin + count);
        begin += count;
    }
    ZUN_ASSERT(workGroups.size() <= numWorkers);
    return workGroups;
}

int32_t ThreadPool::GetQueuedCount(uint32_t worker) const
{
    ZUN_ASSERT(worker < GetNumWorkers());
    return m_queued[worker].load(std::memory_order_acquire);
}

uint32_t ThreadPool::GetDefaultWorkerCount()
{
    const uint32_t hardware = std::thread::hardware_concurrency();
    const uint32_t workers = hardware < MAX_DEFAULT_WORKERS ? hardware : MAX_DEFAULT_WORKERS;
    return workers > 0 ? workers : 1;
}

ThreadPool& ThreadPool::CreateSingleton(uint32_t numWorkers)
{
    std::lock_guard<std::mutex> lock(g_singletonMutex);
    return vmk::AutoSingleton<ThreadPool>::Create(numWorkers, SINGLETON_NAME);
}

ThreadPool& ThreadPool::GetSingleton()
{
    if (ThreadPool* pPool = vmk::AutoSingleton<ThreadPool>::InstancePtr()) {
        return *pPool;
    }
    std::lock_guard<std::mutex> lock(g_singletonMutex);
    if (ThreadPool* pPool = vmk::AutoSingleton<ThreadPool>::InstancePtr()) {
        return *pPool;
    }
    const uint32_t hardware = std::thread::hardware_concurrency();
    return vmk::AutoSingleton<ThreadPool>::Create(hardware > 0 ? hardware : 1, SINGLETON_NAME);
}

} // namespace zun
