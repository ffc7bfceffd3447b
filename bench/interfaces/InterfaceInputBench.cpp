// The in-game tick's interface input and layout over a 300-component tree
// (30 layers of 9 children each plus 30 top-level components; hooks on 100
// of them: pointer-over and timer hooks, so requests are queued every
// tick) with the pointer resting inside, against a plain recursive walk
// that touches the same fields (parent test, position, clip, flags, hook
// lists). Goal: at least half the plain walk's speed (ratio >= 0.5), and
// no allocation per tick beyond the queued requests ("allocs/tick" against
// "requests/tick"). Mounted groups are not part of this tree: they are
// walked by the same code as a layer's children. The tree is laid out once
// before the measure: the tick walks it but lays out only on a change
// (window size, script, server), as the plain walk's size copy stands for.

#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using zun::tidemark::IfType;
using zun::tidemark::IfTypes;
using Ptr = vmk::shared_ptr<IfType>;

constexpr int32_t GROUP = 5;
constexpr int32_t LAYERS = 30;
constexpr int32_t CHILDREN = 9;
constexpr int32_t HOOKED_EVERY = 3;
constexpr int32_t WIDTH = 1024;
constexpr int32_t HEIGHT = 768;

struct InputCase {
    std::unique_ptr<zun::Client> client;
    zun::Client::ComponentList list;
};

InputCase& GetInputCase()
{
    static InputCase* s_pCase = [] {
        auto* pCase = new InputCase;
        pCase->client = std::make_unique<zun::Client>(nullptr, zun::ClientServices{});
        int32_t next = 0;
        const auto add = [&](int32_t type, int32_t parent, int32_t x, int32_t y, int32_t w, int32_t h) {
            auto pComponent = vmk::make_shared<IfType>(GROUP << 16 | next);
            pComponent->m_isNewFormat = true;
            pComponent->m_type = type;
            pComponent->m_layer = parent;
            pComponent->m_x = x;
            pComponent->m_y = y;
            pComponent->m_width = w;
            pComponent->m_height = h;
            if (next % HOOKED_EVERY == 0 && next / HOOKED_EVERY < 100) {
                pComponent->m_hasHooks = true;
                pComponent->GetHook(1412) = {zun::tidemark::HookArg::Integer(1)};
                pComponent->GetHook(1408) = {zun::tidemark::HookArg::Integer(2)};
            }
            ++next;
            pCase->list.push_back(pComponent);
            return pComponent;
        };
        for (int32_t l = 0; l < LAYERS; ++l) {
            const Ptr pLayer = add(IfTypes::LAYER, -1, (l % 6) * 160, (l / 6) * 150, 160, 150);
            pLayer->m_scrollHeight = 300;
            for (int32_t c = 0; c < CHILDREN; ++c) {
                add(IfTypes::RECTANGLE, pLayer->m_id, (c % 3) * 50, (c / 3) * 50, 48, 48);
            }
            add(IfTypes::TEXT, -1, (l % 6) * 160, 760, 20, 8);
        }
        return pCase;
    }();
    return *s_pCase;
}

void TickOnce(InputCase& c)
{
    zun::ComponentInputState& input = c.client->GetComponentInput();
    ++input.m_inputStamp;
    c.client->UpdateComponentInput(c.list, -1, 0, 0, WIDTH, HEIGHT, 0, 0);
    // As the tick's drain would, without running the scripts.
    input.m_queues.Clear();
}

void InputWalkOurs(benchmark::State& state)
{
    InputCase& c = GetInputCase();
    c.client->GetTouchInputHost().m_pointerX = 70;
    c.client->GetTouchInputHost().m_pointerY = 70;
    c.client->LayoutComponentList(c.list, -1, WIDTH, HEIGHT, false, false);
    TickOnce(c);
    TickOnce(c);
    int64_t requests = 0;
    const int64_t allocations = zun::testing_support::CountHeapAllocations([&] {
        zun::ComponentInputState& input = c.client->GetComponentInput();
        c.client->UpdateComponentInput(c.list, -1, 0, 0, WIDTH, HEIGHT, 0, 0);
        requests = int64_t(input.m_queues.GetTotalCount());
        input.m_queues.Clear();
    });
    for (auto _ : state) {
        TickOnce(c);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/tick"] = double(allocations);
    state.counters["requests/tick"] = double(requests);
}

// The plain walk: the same list, the same parent test, position and clip,
// the same fields read, nothing queued.
int64_t PlainWalk(const zun::Client::ComponentList& list, int32_t parent, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, int32_t ox, int32_t oy, int32_t px, int32_t py, int32_t stamp)
{
    int64_t seen = 0;
    for (const Ptr& pComponent : list) {
        IfType& c = *pComponent;
        c.m_inputStamp = stamp;
        if (c.m_layer != parent || c.m_hidden) {
            continue;
        }
        c.m_resolvedWidth = c.m_width;
        c.m_resolvedHeight = c.m_height;
        c.m_resolvedX = c.m_x;
        c.m_resolvedY = c.m_y;
        const int32_t x = c.m_resolvedX + ox;
        const int32_t y = c.m_resolvedY + oy;
        const int32_t l = std::max(x, left);
        const int32_t t = std::max(y, top);
        const int32_t r = std::min(x + c.m_resolvedWidth, right);
        const int32_t b = std::min(y + c.m_resolvedHeight, bottom);
        if (r <= l || b <= t) {
            continue;
        }
        const bool inside = px >= l && px < r && py >= t && py < b;
        if (c.m_hasHooks) {
            seen += int64_t(!c.FindHook(1412).empty() && inside) + int64_t(!c.FindHook(1408).empty());
            c.m_mouseOver = inside;
        }
        if (c.m_type == IfTypes::LAYER) {
            seen += PlainWalk(list, c.m_id, l, t, r, b, x - c.m_scrollX, y - c.m_scrollY, px, py, stamp);
        }
    }
    return seen;
}

void InputWalkPlain(benchmark::State& state)
{
    InputCase& c = GetInputCase();
    int32_t stamp = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainWalk(c.list, -1, 0, 0, WIDTH, HEIGHT, 0, 0, 70, 70, ++stamp));
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(InputWalkOurs)->Name("InterfaceInput/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(InputWalkPlain)->Name("InterfaceInput/base:plain")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
