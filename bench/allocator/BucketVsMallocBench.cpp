// The buckets against glibc malloc.

#include "bench/allocator/BucketPatterns.h"

#include <cstdlib>

namespace {
struct MallocPolicy {
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* pointer, size_t) { free(pointer); }
    static void FreeUnsized(void* pointer) { free(pointer); }
};
} // namespace

BUCKET_BENCHMARKS(bucketbench::BucketPolicy, "ours");
BUCKET_BENCHMARKS(MallocPolicy, "base:malloc");

BENCHMARK_MAIN();
