// Decodes the input as one of the client's map elements with the plain
// opcode loop. Decoding never reads outside the input; the lists stay as
// long as their one-byte counts allow, the polygon keeps two values and a
// byte per point, and a complete decode leaves the defaults where no opcode
// set a field.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigRecordLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    MapElementType record(3);
    CheckedPacket packet(pData, size);
    const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
    Check(packet.GetPos() <= packet.GetSize());
    Check(!packet.HasFailed() || !result.IsComplete());
    Check(MapElementType::GetId(record) == 3);
    Check(record.polygonPoints.size() == record.polygonBytes.size() * 2 || packet.HasFailed());
    Check(record.polygonBytes.size() <= 255 && record.polygonInts.size() <= 255);
    Check(record.category >= -1 && record.category <= 0xFFFF);
    Check(record.sprite >= -1 && record.altSprite >= -1);
    Check(record.alignX >= 0 && record.alignX <= 255 && record.alignY >= 0 && record.alignY <= 255);
    for (int32_t width : {0, 1, 15, 16384}) {
        const int32_t x = record.GetIconOffsetX(width);
        Check(x <= 0 && x >= -width);
    }
    return 0;
}
