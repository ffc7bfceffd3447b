// The ported client's input queue against a mutex-guarded standard vector
// swapped out for delivery: a tick's worth of posts through the input
// interface (as the adapters make them), then one dispatch.

#include "libs/tidemark/quorl3/client/input/InputListener.h"
#include "libs/tidemark/quorl3/client/input/NullInputHandler.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

namespace {

using namespace zun::tidemark;

// The same interface over the queue a user would otherwise write.
class VectorInputQueue final : public InputHandler {
public:
    VectorInputQueue()
    {
        m_writing.reserve(100);
        m_reading.reserve(100);
    }

    bool KeyDown(int32_t k, int64_t t) override { return Post(InputEvent::KEY_PRESSED, k, 0, 0, 0, t); }
    bool KeyPressed(int32_t k, int64_t t) override { return Post(InputEvent::KEY_PRESSED, k, 0, 0, 0, t); }
    bool KeyReleased(int32_t k, int64_t t) override { return Post(InputEvent::KEY_RELEASED, k, 0, 0, 0, t); }
    bool KeyTyped(uint16_t c, int64_t t) override { return Post(InputEvent::KEY_TYPED, c, 0, 0, 0, t); }
    bool PointerPressed(int32_t id, int32_t b, int32_t x, int32_t y, int64_t t) override
    {
        return Post(InputEvent::POINTER_PRESSED, id, b, x, y, t);
    }
    bool PointerReleased(int32_t id, int32_t b, int32_t x, int32_t y, int64_t t) override
    {
        return Post(InputEvent::POINTER_RELEASED, id, b, x, y, t);
    }
    bool PointerDragged(int32_t id, int32_t x, int32_t y, int64_t t) override
    {
        return Post(InputEvent::POINTER_DRAGGED, id, 0, x, y, t);
    }
    bool PointerMoved(int32_t x, int32_t y, int64_t t) override { return Post(InputEvent::POINTER_MOVED, 0, 0, x, y, t); }
    bool PositionEvent(int32_t x, int32_t y, int64_t t) override { return Post(InputEvent::POSITION, 0, 0, x, y, t); }
    bool ValueEventA(int32_t v, int64_t t) override { return Post(InputEvent::VALUE_A, v, 0, 0, 0, t); }
    bool ValueEventB(int32_t v, int64_t t) override { return Post(InputEvent::VALUE_B, v, 0, 0, 0, t); }
    void Reset() override {}

    bool Dispatch(InputHandler& handler)
    {
        {
            std::lock_guard lock(m_mutex);
            m_writing.swap(m_reading);
        }
        for (const InputEvent& event : m_reading) {
            event.Deliver(handler);
        }
        const bool any = !m_reading.empty();
        m_reading.clear();
        return any;
    }

private:
    bool Post(int32_t type, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int64_t t)
    {
        std::lock_guard lock(m_mutex);
        m_writing.push_back(InputEvent{type, a1, a2, a3, a4, t});
        return true;
    }

    std::mutex m_mutex;
    std::vector<InputEvent> m_writing;
    std::vector<InputEvent> m_reading;
};

template <class Queue>
void Tick(benchmark::State& state)
{
    const auto posts = static_cast<int32_t>(state.range(0));
    Queue queue;
    InputHandler* pInterface = &queue;
    benchmark::DoNotOptimize(pInterface); // posts go through the interface, as from the adapters
    for (auto _ : state) {
        for (int32_t i = 0; i < posts; ++i) {
            pInterface->PointerDragged(1, i, i, i);
        }
        if constexpr (std::is_same_v<Queue, InputListener>) {
            queue.SetHandler(&NullInputHandler::Get(), 0);
            benchmark::DoNotOptimize(queue.DispatchEvents());
        } else {
            benchmark::DoNotOptimize(queue.Dispatch(NullInputHandler::Get()));
        }
    }
    state.SetItemsProcessed(state.iterations() * posts);
}

} // namespace

BENCHMARK(Tick<InputListener>)->Name("InputQueue/ours")->Arg(10)->Arg(100);
BENCHMARK(Tick<VectorInputQueue>)->Name("InputQueue/base:std_vector")->Arg(10)->Arg(100);

BENCHMARK_MAIN();
