#include "libs/vmk/managed_ptr/make_unique.h"

#include <atomic>

namespace vmk {

namespace {

constexpr uint32_t MAX_RELEASE_CODES = 1024;

// Code 0 is the heap; pools get 1, 2, ... in registration order.
std::atomic<UniqueReleaseFunction> g_releaseFunctions[MAX_RELEASE_CODES];
std::atomic<uint32_t> g_releaseCodeCount{1};

} // namespace

uint16_t RegisterUniqueReleaseFunction(UniqueReleaseFunction release)
{
    ZUN_ASSERT(release != nullptr);
    const uint32_t code = g_releaseCodeCount.fetch_add(1, std::memory_order_acq_rel);
    ZUN_ASSERT_MSG(code < MAX_RELEASE_CODES, "Too many unique pools: %u", code);
    g_releaseFunctions[code].store(release, std::memory_order_release);
    return static_cast<uint16_t>(code);
}

void ReleaseWithCode(void* pObject, uint16_t releaseCode)
{
    ZUN_ASSERT_MSG(releaseCode > 0 && releaseCode < g_releaseCodeCount.load(std::memory_order_acquire),
                   "Unknown release code %u", static_cast<unsigned>(releaseCode));
    UniqueReleaseFunction release = g_releaseFunctions[releaseCode].load(std::memory_order_acquire);
    ZUN_ASSERT(release != nullptr);
    release(pObject);
}

} // namespace vmk
