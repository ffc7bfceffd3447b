#include "libs/tidemark/quorl3/core/Utils.h"

#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>

namespace zun::tidemark {
namespace {

// The largest value handed out so far, shared by every thread that reads
// the clock.
std::atomic<int64_t> g_lastTimeMs{0};

} // namespace

int64_t GetCurrentTimeMs()
{
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t last = g_lastTimeMs.load(std::memory_order_relaxed);
    while (now > last) {
        if (g_lastTimeMs.compare_exchange_weak(last, now, std::memory_order_relaxed)) {
            return now;
        }
    }
    // Another thread already returned a later time: this call must not go
    // back behind it.
    return last;
}

int BitLength(uint32_t value)
{
    return 32 - std::countl_zero(value);
}

uint32_t ReverseBits(uint32_t value, int n)
{
    if (n < 1 || n >= 64) {
        return 0;
    }
    uint32_t reversed = value;
    reversed = (reversed >> 1 & 0x55555555u) | (reversed & 0x55555555u) << 1;
    reversed = (reversed >> 2 & 0x33333333u) | (reversed & 0x33333333u) << 2;
    reversed = (reversed >> 4 & 0x0F0F0F0Fu) | (reversed & 0x0F0F0F0Fu) << 4;
    reversed = __builtin_bswap32(reversed);
    // Bits past 32 come from zeros above the value and push the result up.
    return n <= 32 ? reversed >> (32 - n) : reversed << (n - 32);
}

int32_t DivideRoundBias(int32_t a, int32_t b)
{
    ZUN_ASSERT(b != 0);
    const int64_t quotient = int64_t{a} / b;
    const bool inexact = int64_t{a} % b != 0;
    return static_cast<int32_t>((inexact && ((a < 0) != (b < 0))) ? quotient - 1 : quotient);
}

int32_t GreatestCommonDivisor(int32_t a, int32_t b)
{
    // 64-bit, so that INT32_MIN % -1 cannot overflow.
    int64_t larger = std::max(a, b);
    int64_t smaller = std::min(a, b);
    while (smaller != 0) {
        const int64_t rest = larger % smaller;
        larger = smaller;
        smaller = rest;
    }
    return static_cast<int32_t>(larger);
}

} // namespace zun::tidemark
