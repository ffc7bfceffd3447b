// Decodes the input as a floor underlay and a floor overlay with the list
// variant of the opcode loop (a file may end where an opcode is due), and
// derives their colour components. Decoding never reads outside the input;
// the components stay in their ranges for any colour.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorColour.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::fuzz::Check;

template <class R>
bool Decode(R& record, const uint8_t* pData, size_t size)
{
    CheckedPacket packet(pData, size);
    const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet, true);
    Check(packet.GetPos() <= packet.GetSize());
    Check(!packet.HasFailed() || !result.IsComplete());
    if (result.IsComplete()) {
        RunPostDecode(record);
    }
    return result.IsComplete();
}

void CheckComponents(int32_t saturation, int32_t lightness)
{
    Check(saturation >= 0 && saturation <= 255);
    Check(lightness >= 0 && lightness <= 255);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigRecordLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    {
        FloorUnderlayType record(0);
        if (Decode(record, pData, size)) {
            Check(record.colour >= 0 && record.colour <= 0xFFFFFF);
            CheckComponents(record.saturation, record.lightness);
            Check(record.hueWeight >= 1 && record.hueWeight <= 256);
            // |hue| <= 5 sixths of the weight.
            Check(record.weightedHue >= -record.hueWeight && record.weightedHue <= record.hueWeight);
        }
    }
    {
        FloorOverlayType record(0);
        if (Decode(record, pData, size)) {
            Check(record.texture >= -1 && record.texture <= 255);
            CheckComponents(record.saturation, record.lightness);
            CheckComponents(record.secondarySaturation, record.secondaryLightness);
            Check(record.hue >= -42 && record.hue <= 213);
            if (record.secondaryColour == -1) {
                Check(record.secondaryHue == 0 && record.secondarySaturation == 0 && record.secondaryLightness == 0);
            }
        }
    }
    return 0;
}
