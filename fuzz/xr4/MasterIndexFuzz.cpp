// Decodes the input as a received engine master index, with the default key
// and without one. Nothing may be read outside the input and nothing may
// stop; without the private key a signature never opens, and without any
// key nothing is ever accepted.

#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/index/Xr4MasterIndex.h"
#include "libs/xr4/index/Xr4MasterIndexKey.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const bool s_quiet = (zun::SetXr4LogSink([](const char*) {}), true);
    static_cast<void>(s_quiet);
    const std::span<const uint8_t> received(pData, size);
    zun::Xr4MasterIndex index;
    zun::Xr4MasterIndex::Decode(&zun::Xr4MasterIndexKey::GetDefault(), received, index);
    if (zun::Xr4MasterIndex::Decode(nullptr, received, index) == zun::Xr4MasterIndex::DecodeResult::OK) {
        abort();
    }
    return 0;
}
