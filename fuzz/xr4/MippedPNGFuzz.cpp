// Converts the input as mipped PNG content. It may refuse the input (and
// then leaves the packet empty) but never read outside it or stop.

#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/Xr4Log.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const bool s_quiet = [] {
        zun::SetXr4LogSink([](const char*) {});
        return true;
    }();
    static_cast<void>(s_quiet);
    zun::CheckedPacket packet(pData, size);
    const bool converted = zun::Xr4Compression::ConvertMippedPNG(packet);
    if (!converted && packet.GetSize() != 0) {
        abort();
    }
    if (packet.GetPos() > packet.GetSize()) {
        abort();
    }
    return 0;
}
