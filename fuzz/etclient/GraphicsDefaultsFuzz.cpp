// Any bytes as the graphics-defaults file of the defaults archive. Decoding
// never reads outside the file or stops; the value keeps to its 24 bits,
// sprite ids are -1 (none) or an id, and a file without its final code 0
// reports the cut.

#include "fuzz/FuzzCheck.h"
#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "projects/etclient/Client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using zun::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::tidemark::SetConfigDocumentLogSink([](const char*) {});
    zun::CheckedPacket packet(pData, size);
    zun::Client::GraphicsDefaults defaults;
    const bool complete = zun::Client::DecodeGraphicsDefaults(packet, defaults);
    Check(complete != packet.HasFailed());
    Check(defaults.m_value >= 0 && defaults.m_value <= 0xFFFFFF);
    for (const int32_t id : defaults.m_spriteIds) {
        Check(id >= -1);
    }
    return 0;
}
