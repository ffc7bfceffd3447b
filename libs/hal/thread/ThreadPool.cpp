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

// Looks for work this many times (a few microseconds) before a worker
// sleeps. In a burst of small tasks the next one usually comes sooner than
// that, and a sleep costs the worker a system call and the submitter another
// to wake it: 1000 tiny tasks took a median 3.8-4.2 ms with no looking, 1.7-2.5
// ms with 64 to 256 looks (bench/threadpool, busy machine).
constexpr uint32_t SPINS_BEFORE_SLEEP = 256;

// Tells the processor that this is a wait loop.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void SetUpWorkerBuckets()
{
    vmk::Bucket::Init(WORKER_ROOT_SLOTS, 0);
    for (const WorkerBucket& bucket : WORKER_BUCKETS) {
        vmk::Bucket::CreateBucket(bucket.m_slotSize, bucket.m_slotCount, bucket.m_alignment);
    }
}

// A first-in first-out ring of tasks that doubles when full. Its slots hold
// moved-from (empty) tasks when free, so taking and queuing are two moves and
// a queue that stays short never allocates.
class TaskRing {
public:
    static constexpr uint32_t INITIAL_CAPACITY = 16;

    TaskRing() : m_slots(INITIAL_CAPACITY) {}

    bool IsEmpty() const { return m_count == 0; }

    void PushBack(ThreadPoolTask&& task)
    {
        if (m_count == m_slots.size()) {
            Grow();
        }
        Slot(m_count) = std::move(task);
        ++m_count;
    }
    void PopFront(ThreadPoolTask& task)
    {
        task = std::move(Slot(0));
        m_head = (m_head + 1) & Mask();
        --m_count;
    }
    // Moves out the newest stealable task; the pinned tasks queued after it
    // close the gap. False when every queued task is pinned.
    bool TakeNewestStealable(ThreadPoolTask& task)
    {
        for (uint32_t i = m_count; i-- > 0;) {
            if (!Slot(i).m_stealable) {
                continue;
            }
            task = std::move(Slot(i));
            for (uint32_t j = i; j + 1 < m_count; ++j) {
                Slot(j) = std::move(Slot(j + 1));
            }
            --m_count;
            return true;
        }
        return false;
    }

private:
    uint32_t Mask() const { return static_cast<uint32_t>(m_slots.size()) - 1; }
    // The i-th queued task, from the front.
    ThreadPoolTask& Slot(uint32_t i) { return m_slots[(m_head + i) & Mask()]; }
    void Grow()
    {
        vmk::vector<ThreadPoolTask> slots(m_slots.size() * 2);
        for (uint32_t i = 0; i < m_count; ++i) {
            slots[i] = std::move(Slot(i));
        }
        m_slots.swap(slots);
        m_head = 0;
    }

    vmk::vector<ThreadPoolTask> m_slots;
    uint32_t m_head = 0;
    uint32_t m_count = 0;
};

} // namespace

// The queue's half and the wake-up's half sit on cache lines of their own, and
// each worker's on its own lines, so workers and submitters that touch
// different workers do not slow each other down.
struct ThreadPool::Worker {
    // Held for one push or take (a thief only tries it).
    alignas(64) std::mutex m_lock;
    TaskRing m_queue;
    // Changed under the lock; read without it by idle workers and by the
    // diagnostics.
    std::atomic<int32_t> m_queued{0};
    std::atomic<int32_t> m_stealable{0};

    alignas(64) std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_asleep{false};
};

ThreadPool::ThreadPool(uint32_t numWorkers, const char* name)
{
    Start(numWorkers, name);
}

void ThreadPool::Start(uint32_t numWorkers, const char* name)
{
    ZUN_ASSERT_MSG(numWorkers >= 1, "A thread pool needs at least one worker");
    // Workers read the name after the caller's text may be gone.
    m_name = name != nullptr ? name : "";
    m_pWorkerState = std::make_unique<Worker[]>(numWorkers);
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
    m_stop.store(true, std::memory_order_seq_cst);
    for (uint32_t i = 0; i < GetNumWorkers(); ++i) {
        // Under the worker's wake mutex: a worker between its last look and
        // its wait cannot miss the flag.
        Worker& worker = m_pWorkerState[i];
        std::lock_guard<std::mutex> lock(worker.m_wakeMutex);
        worker.m_wake.notify_one();
    }
    for (pthread_t worker : m_workers) {
        pthread_join(worker, nullptr);
    }
}

void ThreadPool::Enqueue(ThreadPoolTask&& task)
{
    const uint32_t queue = m_nextQueue.fetch_add(1, std::memory_order_relaxed) % GetNumWorkers();
    Worker& worker = m_pWorkerState[queue];
    {
        std::lock_guard<std::mutex> lock(worker.m_lock);
        if (m_stop.load(std::memory_order_acquire)) {
            ZUN_FAIL("Cannot add tasks to the threadpool after stopping it");
        }
        worker.m_queue.PushBack(std::move(task));
        worker.m_queued.fetch_add(1, std::memory_order_seq_cst);
        worker.m_stealable.fetch_add(1, std::memory_order_seq_cst);
    }
    // A worker counts itself asleep before it last looks for work, so either
    // it sees this task or this sees it asleep.
    if (m_sleeping.load(std::memory_order_seq_cst) > 0) {
        WakeFor(queue);
    }
}

void ThreadPool::EnqueuePinned(vmk::vector<ThreadPoolTask>& tasks)
{
    for (uint32_t i = 0; i < GetNumWorkers(); ++i) {
        Worker& worker = m_pWorkerState[i];
        std::lock_guard<std::mutex> lock(worker.m_lock);
        if (m_stop.load(std::memory_order_acquire)) {
            ZUN_FAIL("Cannot add tasks to the threadpool after stopping it");
        }
        worker.m_queue.PushBack(std::move(tasks[i]));
        worker.m_queued.fetch_add(1, std::memory_order_seq_cst);
    }
    if (m_sleeping.load(std::memory_order_seq_cst) > 0) {
        for (uint32_t i = 0; i < GetNumWorkers(); ++i) {
            WakeIfAsleep(i);
        }
    }
}

bool ThreadPool::WakeIfAsleep(uint32_t index)
{
    Worker& worker = m_pWorkerState[index];
    if (!worker.m_asleep.load(std::memory_order_seq_cst)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(worker.m_wakeMutex);
    worker.m_wake.notify_one();
    return true;
}

void ThreadPool::WakeFor(uint32_t queue)
{
    // The owner takes it from the front of its own queue without stealing.
    const uint32_t numWorkers = GetNumWorkers();
    for (uint32_t i = 0; i < numWorkers; ++i) {
        if (WakeIfAsleep((queue + i) % numWorkers)) {
            return;
        }
    }
}

void* ThreadPool::WorkerEntry(void* pStart)
{
    const auto* pWorker = static_cast<const WorkerStart*>(pStart);
    pWorker->m_pPool->WorkerMain(pWorker->m_index);
    return nullptr;
}

bool ThreadPool::AnyStealable() const
{
    for (uint32_t i = 0; i < GetNumWorkers(); ++i) {
        if (m_pWorkerState[i].m_stealable.load(std::memory_order_seq_cst) > 0) {
            return true;
        }
    }
    return false;
}

bool ThreadPool::CanTake(uint32_t index) const
{
    return m_pWorkerState[index].m_queued.load(std::memory_order_seq_cst) > 0 || AnyStealable();
}

bool ThreadPool::TakeOwn(Worker& worker, ThreadPoolTask& task, bool& stop)
{
    std::lock_guard<std::mutex> lock(worker.m_lock);
    if (worker.m_queue.IsEmpty()) {
        // Nothing left that this worker may run. Anything submitted from now
        // on finds the stop flag under its queue's lock.
        stop = m_stop.load(std::memory_order_acquire) && !AnyStealable();
        return false;
    }
    worker.m_queue.PopFront(task);
    worker.m_queued.fetch_sub(1, std::memory_order_release);
    if (task.m_stealable) {
        worker.m_stealable.fetch_sub(1, std::memory_order_release);
    }
    return true;
}

bool ThreadPool::TrySteal(uint32_t victim, ThreadPoolTask& task)
{
    Worker& worker = m_pWorkerState[victim];
    if (worker.m_stealable.load(std::memory_order_acquire) == 0) {
        return false;
    }
    std::unique_lock<std::mutex> lock(worker.m_lock, std::try_to_lock);
    if (!lock.owns_lock() || !worker.m_queue.TakeNewestStealable(task)) {
        return false;
    }
    worker.m_queued.fetch_sub(1, std::memory_order_release);
    worker.m_stealable.fetch_sub(1, std::memory_order_release);
    return true;
}

bool ThreadPool::AwaitWork(uint32_t index) const
{
    for (uint32_t spin = 0; spin < SPINS_BEFORE_SLEEP; ++spin) {
        CpuRelax();
        if (CanTake(index) || m_stop.load(std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void ThreadPool::Sleep(uint32_t index)
{
    // A worker that cannot run a task pinned to another must not spin on it.
    Worker& worker = m_pWorkerState[index];
    std::unique_lock<std::mutex> lock(worker.m_wakeMutex);
    worker.m_asleep.store(true, std::memory_order_seq_cst);
    m_sleeping.fetch_add(1, std::memory_order_seq_cst);
    worker.m_wake.wait(lock, [&] { return m_stop.load(std::memory_order_seq_cst) || CanTake(index); });
    m_sleeping.fetch_sub(1, std::memory_order_seq_cst);
    worker.m_asleep.store(false, std::memory_order_seq_cst);
}

void ThreadPool::WorkerMain(uint32_t index)
{
    // "<pool>-<index>" within the 15 bytes a thread name keeps: a long pool
    // name is cut, never the index, so the workers stay told apart.
    char suffix[16];
    const int suffixLength = snprintf(suffix, sizeof(suffix), "-%d", static_cast<int>(index));
    char name[sizeof(suffix) + MAX_THREAD_NAME_LENGTH];
    snprintf(name, sizeof(name), "%.*s%s", MAX_THREAD_NAME_LENGTH - suffixLength, m_name.c_str(), suffix);
    this_thread::SetName(name);
    SetUpWorkerBuckets();

    const uint32_t numWorkers = GetNumWorkers();
    Worker& self = m_pWorkerState[index];
    uint32_t victim = 0;
    ThreadPoolTask task;
    for (;;) {
        // One pass: the own queue's oldest task, else one try at the next
        // victim's newest stealable one.
        bool stop = false;
        bool haveTask = TakeOwn(self, task, stop);
        if (stop) {
            break;
        }
        if (!haveTask) {
            if (victim != index) {
                haveTask = TrySteal(victim, task);
            }
            victim = (victim + 1) % numWorkers;
        }
        if (haveTask) {
            task.m_function();
            // The callable (and the result's shared state) dies here, not
            // when the next task is moved in.
            task.m_function = ThreadPoolFunction();
            continue;
        }
        if (!CanTake(index) && !m_stop.load(std::memory_order_acquire) && !AwaitWork(index)) {
            Sleep(index);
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
    return m_pWorkerState[worker].m_queued.load(std::memory_order_acquire);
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
