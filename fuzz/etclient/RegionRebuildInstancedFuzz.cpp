// Any bytes as the payload of an instanced region rebuild (server message
// kind 86).

#include "fuzz/etclient/RegionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::fuzz::RunRegionInput(true, pData, size);
    return 0;
}
