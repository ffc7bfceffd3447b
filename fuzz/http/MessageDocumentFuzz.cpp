// In-game message documents are JSON from the web service: any bytes, any
// nesting, members of any kind. Image requests are made but never started.

#include "libs/hal/http/CRMData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::CRMData data;
    const int32_t state = data.ReadDocument(reinterpret_cast<const char*>(pData), size);
    if (state != zun::CRMData::STATE_READY && state != zun::CRMData::STATE_IMAGES_LOADING &&
        state != zun::CRMData::STATE_UNUSABLE) {
        __builtin_trap();
    }
    if (data.GetImages().size() > zun::CRMData::MAX_IMAGES) {
        __builtin_trap();
    }
    data.GetMeta("campaign");
    return 0;
}
