#pragma once
// A fixed set of worker threads that run short jobs. Each worker has its own
// task queue under its own lock; a job goes to one worker chosen round-robin
// and may be stolen by an idle one, or is pinned to every worker at once.
// Results come back through futures. The process pool is "TPSingleton".
//
// A worker takes the oldest task of its own queue; an idle worker steals the
// newest stealable task of another queue (one try per pass, the victims in
// turn) and sleeps only when there is nothing it may take. Each worker sleeps
// on its own condition variable, so that a submission wakes the worker whose
// queue it went to, or, when that one is busy, one sleeper that may steal it.

#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallString.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <type_traits>
#include <utility>

#include "libs/hal/thread/ThreadPoolFunction.h"

namespace zun {

struct ThreadPoolTask {
    ThreadPoolFunction m_function;
    // Labels up to 31 characters stay inside the task.
    vmk::SmallString<31> m_label;
    // False for tasks pinned to every worker: only their own worker runs them.
    bool m_stealable = true;
};

class ThreadPool {
public:
    static constexpr const char* SINGLETON_NAME = "TPSingleton";
    static constexpr uint32_t MAX_DEFAULT_WORKERS = 4;

    // Starts `numWorkers` (at least 1) workers named "<name>-<index>"; the
    // name is copied.
    ThreadPool(uint32_t numWorkers, const char* name);
    // Runs every task still queued, then joins the workers in order.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    uint32_t GetNumWorkers() const { return static_cast<uint32_t>(m_workers.size()); }
    const char* GetName() const { return m_name.c_str(); }

    template <class F>
    auto AddTask(F&& function, const char* label = "") -> std::future<std::invoke_result_t<std::decay_t<F>&>>
    {
        using Result = std::invoke_result_t<std::decay_t<F>&>;
        std::packaged_task<Result()> task(std::forward<F>(function));
        std::future<Result> future = task.get_future();
        Enqueue(MakeTask(std::move(task), label, true));
        return future;
    }

    // As AddTask without a future: the callable reports its own completion
    // (no shared state to allocate and signal for each task).
    template <class F>
    void AddTaskNoWait(F&& function, const char* label = "")
    {
        Enqueue(MakeTask(std::forward<F>(function), label, true));
    }

    // One pinned copy per worker; the futures are in worker order.
    template <class F>
    auto AddTaskToAllWorkers(const F& function, const char* label = "")
        -> vmk::vector<std::future<std::invoke_result_t<const F&>>>
    {
        using Result = std::invoke_result_t<const F&>;
        vmk::vector<std::future<Result>> futures;
        vmk::vector<ThreadPoolTask> tasks;
        futures.reserve(GetNumWorkers());
        tasks.reserve(GetNumWorkers());
        for (uint32_t i = 0; i < GetNumWorkers(); ++i) {
            std::packaged_task<Result()> task(function);
            futures.push_back(task.get_future());
            tasks.push_back(MakeTask(std::move(task), label, false));
        }
        EnqueuePinned(tasks);
        return futures;
    }

    // As AddTaskToAllWorkers; the callable reports its own completion.
    template <class F>
    void AddTaskToAllWorkersNoWait(const F& function, const char* label = "")
    {
        vmk::vector<ThreadPoolTask> tasks;
        tasks.reserve(GetNumWorkers());
        for (uint32_t i = 0; i < GetNumWorkers(); ++i) {
            tasks.push_back(MakeTask(F(function), label, false));
        }
        EnqueuePinned(tasks);
    }

    // Splits `items` into contiguous [begin, end) ranges, one per worker (or
    // `limit` when it is non-zero and smaller), the first ones one larger.
    vmk::vector<std::pair<uint32_t, uint32_t>> CreateWorkGroups(uint32_t items, uint32_t limit) const;

    // The process pool. The application creates it at start-up with
    // GetDefaultWorkerCount() workers; a user that finds none creates it with
    // as many workers as the hardware has.
    static ThreadPool& CreateSingleton(uint32_t numWorkers);
    static ThreadPool& GetSingleton();
    static uint32_t GetDefaultWorkerCount();

    // Diagnostics: tasks waiting in a worker's queue, workers asleep.
    int32_t GetQueuedCount(uint32_t worker) const;
    int32_t GetSleepingWorkerCount() const { return m_sleeping.load(std::memory_order_acquire); }
    bool IsStopping() const { return m_stop.load(std::memory_order_acquire); }

private:
    struct WorkerStart {
        ThreadPool* m_pPool;
        uint32_t m_index;
    };

    template <class Fn>
    static ThreadPoolTask MakeTask(Fn&& function, const char* label, bool stealable)
    {
        ThreadPoolTask task;
        task.m_function = ThreadPoolFunction(std::forward<Fn>(function));
        task.m_label = label != nullptr ? label : "";
        task.m_stealable = stealable;
        return task;
    }

    // One worker's queue and wake-up (defined where the pool is).
    struct Worker;

    void Start(uint32_t numWorkers, const char* name);
    void Enqueue(ThreadPoolTask&& task);
    void EnqueuePinned(vmk::vector<ThreadPoolTask>& tasks);
    static void* WorkerEntry(void* pStart);
    void WorkerMain(uint32_t index);
    // Something this worker may take: its own queue, or a stealable task.
    bool CanTake(uint32_t index) const;
    bool AnyStealable() const;
    bool TakeOwn(Worker& worker, ThreadPoolTask& task, bool& stop);
    bool TrySteal(uint32_t victim, ThreadPoolTask& task);
    // Looks for work a little longer before sleeping; true when found.
    bool AwaitWork(uint32_t index) const;
    void Sleep(uint32_t index);
    // After a task was queued on `queue`: wakes its worker when asleep, else
    // one sleeping worker that may steal it.
    void WakeFor(uint32_t queue);
    bool WakeIfAsleep(uint32_t index);

    // Read without locks by submitters and workers.
    std::atomic<bool> m_stop{false};
    vmk::vector<pthread_t> m_workers;
    std::unique_ptr<Worker[]> m_pWorkerState;
    std::atomic<uint32_t> m_nextQueue{0};
    // Workers asleep; submitters look for one to wake only when it is not 0.
    std::atomic<int32_t> m_sleeping{0};
    vmk::vector<WorkerStart> m_starts;
    vmk::string m_name;
};

} // namespace zun
