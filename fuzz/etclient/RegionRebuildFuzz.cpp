// Any bytes as the payload of a normal region rebuild (server message kind
// 68).

#include "fuzz/etclient/RegionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::fuzz::RunRegionInput(false, pData, size);
    return 0;
}
