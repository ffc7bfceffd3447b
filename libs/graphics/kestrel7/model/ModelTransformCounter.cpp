#include "libs/graphics/kestrel7/model/ModelTransformCounter.h"

#include <atomic>

namespace zun::graphics {

namespace {

// Unsigned so that the wrap after INT32_MAX is defined.
constinit std::atomic<uint32_t> g_modelTransformCounter{0};

} // namespace

int32_t ModelTransformCounter::Next()
{
    return static_cast<int32_t>(g_modelTransformCounter.fetch_add(1, std::memory_order_relaxed));
}

int32_t ModelTransformCounter::Peek()
{
    return static_cast<int32_t>(g_modelTransformCounter.load(std::memory_order_relaxed));
}

} // namespace zun::graphics
