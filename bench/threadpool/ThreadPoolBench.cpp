// The thread pool against std::async and Boost.Asio's thread_pool: the
// latency of one task and its result, and 10^3 and 10^5 tiny tasks. Also the
// CPU time that idle workers burn while a task pinned to a busy worker waits.
//
// The pools want four workers beside the thread that feeds them; pinned to
// fewer CPUs (bench/run --cpus), they take one fewer than the CPUs they have
// (at least one) and say so in the row: more threads than CPUs would time
// the scheduler's turns rather than the pools.

#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"

#include <benchmark/benchmark.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t WANTED_WORKERS = 4;
constexpr int TINY_TASKS = 100000;

uint32_t UsableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return WANTED_WORKERS + 1;
    }
    return static_cast<uint32_t>(std::max(CPU_COUNT(&set), 1));
}

const uint32_t WORKERS = std::clamp(UsableCpus() - 1, 1u, WANTED_WORKERS);

// The row's note where the pools were sized down.
void NoteWorkers(benchmark::State& state)
{
    if (WORKERS < WANTED_WORKERS) {
        state.SetLabel(std::to_string(WORKERS) + (WORKERS == 1 ? " worker on " : " workers on ") + std::to_string(UsableCpus()) + " CPUs");
    }
}

zun::ThreadPool& OurPool()
{
    static zun::ThreadPool s_pool(WORKERS, "Bench");
    return s_pool;
}

boost::asio::thread_pool& AsioPool()
{
    static boost::asio::thread_pool s_pool(WORKERS);
    return s_pool;
}

void WaitFor(const std::atomic<int>& done, int count)
{
    while (done.load(std::memory_order_acquire) < count) {
        std::this_thread::yield();
    }
}

void LatencyOurs(benchmark::State& state)
{
    NoteWorkers(state);
    zun::ThreadPool& pool = OurPool();
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool.AddTask([&value] { return ++value; }).get());
    }
}

void LatencyAsync(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::async(std::launch::async, [&value] { return ++value; }).get());
    }
}

void LatencyAsio(benchmark::State& state)
{
    NoteWorkers(state);
    boost::asio::thread_pool& pool = AsioPool();
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            boost::asio::post(pool, boost::asio::use_future([&value] { return ++value; })).get());
    }
}

void TinyTasksOurs(benchmark::State& state)
{
    NoteWorkers(state);
    const auto tasks = static_cast<int>(state.range(0));
    zun::ThreadPool& pool = OurPool();
    for (auto _ : state) {
        std::atomic<int> done{0};
        for (int i = 0; i < tasks; ++i) {
            pool.AddTask([&done] { done.fetch_add(1, std::memory_order_release); });
        }
        WaitFor(done, tasks);
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}

// A thread per task, for a thousand tasks: the same for 10^5 would take
// minutes of every run.
void TinyTasksAsync(benchmark::State& state)
{
    const auto tasks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<int> done{0};
        std::vector<std::future<void>> futures;
        futures.reserve(size_t(tasks));
        for (int i = 0; i < tasks; ++i) {
            futures.push_back(std::async(std::launch::async, [&done] { done.fetch_add(1); }));
        }
        for (auto& future : futures) {
            future.get();
        }
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}

void TinyTasksAsio(benchmark::State& state)
{
    NoteWorkers(state);
    const auto tasks = static_cast<int>(state.range(0));
    boost::asio::thread_pool& pool = AsioPool();
    for (auto _ : state) {
        std::atomic<int> done{0};
        for (int i = 0; i < tasks; ++i) {
            boost::asio::post(pool, [&done] { done.fetch_add(1, std::memory_order_release); });
        }
        WaitFor(done, tasks);
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}

// As the pool's AddTask, each task completes a std::future that nobody
// reads: completing one costs a system call (the standard library's
// call_once wakes its futex unconditionally), which the plain post above
// does not pay.
void TinyTasksAsioFuture(benchmark::State& state)
{
    NoteWorkers(state);
    const auto tasks = static_cast<int>(state.range(0));
    boost::asio::thread_pool& pool = AsioPool();
    for (auto _ : state) {
        std::atomic<int> done{0};
        for (int i = 0; i < tasks; ++i) {
            boost::asio::post(pool, boost::asio::use_future([&done] { done.fetch_add(1, std::memory_order_release); }));
        }
        WaitFor(done, tasks);
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Worker 0 is busy; a task pinned to every worker waits for it. The other
// workers have nothing they may take: the CPU they burn meanwhile, in
// milliseconds per second of waiting, is the figure (0 means they sleep).
void IdleCpuWhilePinnedTaskWaits(benchmark::State& state)
{
    NoteWorkers(state);
    zun::ThreadPool pool(WORKERS, "Idle");
    double cpuMsPerSecond = 0;
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        std::atomic<bool> busy{false};
        auto held = pool.AddTaskToAllWorkers([&] {
            if (std::string(zun::this_thread::GetName()) == "Idle-0") {
                busy = true;
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return open; });
            }
        });
        while (!busy) {
            std::this_thread::yield();
        }
        auto pinned = pool.AddTaskToAllWorkers([] {});
        for (uint32_t i = 1; i < WORKERS; ++i) {
            pinned[i].wait();
        }
        const double cpuBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpuMsPerSecond = cpu * 1000.0 / wall;
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
        pinned[0].wait();
    }
    state.counters["idle_cpu_ms_per_s"] = cpuMsPerSecond;
}

} // namespace

BENCHMARK(LatencyOurs)->Name("TaskLatency/ours")->UseRealTime();
BENCHMARK(LatencyAsync)->Name("TaskLatency/base:std_async")->UseRealTime();
BENCHMARK(LatencyAsio)->Name("TaskLatency/base:asio_thread_pool")->UseRealTime();
BENCHMARK(TinyTasksOurs)
    ->Name("TinyTasks/ours")
    ->Arg(1000)
    ->Arg(TINY_TASKS)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TinyTasksAsync)->Name("TinyTasks/base:std_async")->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TinyTasksAsio)
    ->Name("TinyTasks/base:asio_thread_pool")
    ->Arg(1000)
    ->Arg(TINY_TASKS)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TinyTasksAsioFuture)
    ->Name("TinyTasks/base:asio_use_future")
    ->Arg(1000)
    ->Arg(TINY_TASKS)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(IdleCpuWhilePinnedTaskWaits)->Name("IdleCpuWhilePinnedTaskWaits/ours")->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
