// The one fuzz program: every fuzz target of the project is compiled into it
// (cmake/ZunTargets.cmake, zun_fuzzer), with its libFuzzer entry points
// renamed after the target. The program runs the target named by the link it
// was started through (build/<preset>/fuzzers/<target>), or by the variable
// ZUN_FUZZ_TARGET when it is started under its own name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define ZUN_FUZZ_TARGET(name)                                                                       \
    extern "C" int ZunFuzzTestOneInput_##name(const uint8_t* pData, size_t size);                   \
    extern "C" __attribute__((weak)) int ZunFuzzInitialize_##name(int* pArgc, char*** pArgv);
#include "FuzzTargets.inc"
#undef ZUN_FUZZ_TARGET

namespace {

struct FuzzTarget
{
    const char* m_pName;
    int (*m_testOneInput)(const uint8_t*, size_t);
    int (*m_initialize)(int*, char***); // null when the target has none
};

const FuzzTarget FUZZ_TARGETS[] = {
#define ZUN_FUZZ_TARGET(name) {#name, &ZunFuzzTestOneInput_##name, &ZunFuzzInitialize_##name},
#include "FuzzTargets.inc"
#undef ZUN_FUZZ_TARGET
};

const FuzzTarget* g_pFuzzTarget = nullptr;

const FuzzTarget* FindFuzzTarget(const char* pName)
{
    for (const FuzzTarget& target : FUZZ_TARGETS) {
        if (std::strcmp(target.m_pName, pName) == 0) {
            return &target;
        }
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    const char* pName = std::getenv("ZUN_FUZZ_TARGET");
    if (pName == nullptr || *pName == '\0') {
        const char* pProgram = (*pArgv)[0];
        const char* pSlash = std::strrchr(pProgram, '/');
        pName = pSlash != nullptr ? pSlash + 1 : pProgram;
    }
    g_pFuzzTarget = FindFuzzTarget(pName);
    if (g_pFuzzTarget == nullptr) {
        std::fprintf(stderr,
                     "zun_fuzz: no fuzz target named \"%s\"; start it through build/<preset>/fuzzers/<target> "
                     "or set ZUN_FUZZ_TARGET to one of:\n",
                     pName);
        for (const FuzzTarget& target : FUZZ_TARGETS) {
            std::fprintf(stderr, "  %s\n", target.m_pName);
        }
        std::exit(2);
    }
    return g_pFuzzTarget->m_initialize != nullptr ? g_pFuzzTarget->m_initialize(pArgc, pArgv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    return g_pFuzzTarget->m_testOneInput(pData, size);
}
