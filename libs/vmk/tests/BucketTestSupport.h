#pragma once
// Runs test code on a thread of its own that has set up buckets first.

#include "libs/vmk/allocator/Bucket.h"

#include <cstdint>
#include <functional>
#include <thread>

namespace buckettest {

struct BucketShape {
    uint64_t m_slotSize;
    uint64_t m_slotCount;
    uint64_t m_alignment;
};

// What a thread-pool worker sets up.
inline constexpr BucketShape WORKER_BUCKETS[] = {
    {4, 16, 4}, {8, 32, 8}, {16, 32, 16}, {32, 32, 32}, {48, 8, 16}, {64, 8, 64}, {96, 24, 32}, {128, 64, 64},
};
inline constexpr uint64_t WORKER_ROOT_SLOTS = 512;

inline void SetUpWorkerBuckets()
{
    vmk::Bucket::Init(WORKER_ROOT_SLOTS, 0);
    for (const BucketShape& shape : WORKER_BUCKETS) {
        vmk::Bucket::CreateBucket(shape.m_slotSize, shape.m_slotCount, shape.m_alignment);
    }
}

// Runs `body` on a new thread after `setUp`, and waits for it to end.
inline void RunOnThread(const std::function<void()>& setUp, const std::function<void()>& body)
{
    std::thread thread([&] {
        if (setUp) {
            setUp();
        }
        body();
    });
    thread.join();
}

inline void RunOnWorkerThread(const std::function<void()>& body)
{
    RunOnThread(SetUpWorkerBuckets, body);
}

} // namespace buckettest
