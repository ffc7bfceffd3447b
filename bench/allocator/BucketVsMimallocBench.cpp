// The buckets against mimalloc, called through its own entry points.

#include "bench/allocator/BucketPatterns.h"

#include <mimalloc.h>

namespace {
struct MimallocPolicy {
    static void* Allocate(size_t size) { return mi_malloc(size); }
    static void Free(void* pointer, size_t) { mi_free(pointer); }
    static void FreeUnsized(void* pointer) { mi_free(pointer); }
};
} // namespace

BUCKET_BENCHMARKS(bucketbench::BucketPolicy, "ours");
BUCKET_BENCHMARKS(MimallocPolicy, "base:mimalloc");

BENCHMARK_MAIN();
