// The main-thread task queue's storage against a standard deque of
// callables: a batch of tasks queued and then drained, each step under a
// mutex as the application does it. Four tasks fit the nodes inside the
// object; sixteen overflow to the heap.

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/baseapp/MainThreadTaskList.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <mutex>

namespace {

class IdleApp final : public zun::BaseApp {
public:
    void Update() override {}
};

struct Counter {
    int* m_pCount;
    void operator()(zun::BaseApp&) const { ++*m_pCount; }
};

void TaskListBatch(benchmark::State& state)
{
    const auto batch = static_cast<int>(state.range(0));
    IdleApp app;
    std::mutex mutex;
    zun::MainThreadTaskList list;
    int count = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            std::lock_guard lock(mutex);
            list.PushBack(Counter{&count});
        }
        for (;;) {
            zun::MainThreadTask task;
            zun::MainThreadTaskWaiter* pWaiter = nullptr;
            {
                std::lock_guard lock(mutex);
                if (!list.PopFront(task, pWaiter)) {
                    break;
                }
            }
            task(app);
        }
    }
    benchmark::DoNotOptimize(count);
    state.SetItemsProcessed(state.iterations() * batch);
}

void DequeBatch(benchmark::State& state)
{
    const auto batch = static_cast<int>(state.range(0));
    IdleApp app;
    std::mutex mutex;
    std::deque<std::function<void(zun::BaseApp&)>> queue;
    int count = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            std::lock_guard lock(mutex);
            queue.emplace_back(Counter{&count});
        }
        for (;;) {
            std::function<void(zun::BaseApp&)> task;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) {
                    break;
                }
                task = std::move(queue.front());
                queue.pop_front();
            }
            task(app);
        }
    }
    benchmark::DoNotOptimize(count);
    state.SetItemsProcessed(state.iterations() * batch);
}

} // namespace

BENCHMARK(TaskListBatch)->Name("TaskQueue/ours")->Arg(4)->Arg(16);
BENCHMARK(DequeBatch)->Name("TaskQueue/base:std_deque")->Arg(4)->Arg(16);

BENCHMARK_MAIN();
