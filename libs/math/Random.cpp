#include "libs/math/Random.h"

#include "libs/vmk/Assert.h"

#include <atomic>

namespace zun {
namespace {

// Several threads may draw; each step is one atomic update.
std::atomic<uint32_t> g_state{Random::INITIAL_STATE};

} // namespace

uint32_t Random::Step()
{
    uint32_t state = g_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = (Multiply30(state, MULTIPLIER) + 1) & 0x3FFFFFFF;
    } while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return next;
}

void Random::Next()
{
    Step();
}

int32_t Random::NextInt(int32_t max)
{
    ZUN_ASSERT(max < 65536);
    const uint32_t state = Step();
    return static_cast<int32_t>((int64_t{max} * (state >> 15)) >> 15);
}

float Random::NextFloat(float maximum)
{
    const uint32_t state = Step();
    return maximum * static_cast<float>(state) * (1.0f / 1073741824.0f);
}

uint32_t Random::GetState()
{
    return g_state.load(std::memory_order_relaxed);
}

void Random::SetState(uint32_t state)
{
    g_state.store(state, std::memory_order_relaxed);
}

} // namespace zun
