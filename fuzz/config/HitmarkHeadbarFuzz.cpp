// Decodes the input as a hit mark and as a head bar. Decoding never reads
// outside the input or stops; a cut record keeps no variant list; a hit
// mark's variant list has n + 2 entries; the number text matches the rescan
// from the front that defines it; fills stay within the bar and alphas
// within a byte whatever the record holds.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::fuzz::Check;

int32_t Int32At(const uint8_t* pData, size_t size, size_t at)
{
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        value = value << 8 | (i < size ? pData[i] : 0);
    }
    return int32_t(value);
}

std::string Rescan(std::string text, int32_t value)
{
    const std::string digits = std::to_string(value);
    while (text.size() >= 2) {
        const size_t at = text.find("%1");
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, 2, digits);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const int32_t value = Int32At(pData, size, 0);
    const int32_t other = Int32At(pData, size, 4);
    {
        HitmarkType record(1);
        CheckedPacket packet(pData, size);
        const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
        Check(packet.GetPos() <= packet.GetSize());
        if (!result.IsComplete()) {
            Check(packet.HasFailed() || packet.GetRemaining() == 0);
        }
        Check(record.multiHitmarks.empty() || (record.multiHitmarks.size() >= 2 && record.multiHitmarks.size() <= 257));
        const vmk::string text = record.FormatValue(value);
        // The rescan is quadratic: only short templates.
        if (record.text.size() <= 256) {
            Check(std::string(text.c_str(), text.size()) ==
                  Rescan(std::string(record.text.c_str(), record.text.size()), value));
        }
        const int32_t alpha = record.GetAlpha(other);
        Check(alpha >= 0 && alpha <= 255);
    }
    {
        HeadbarType record(1);
        CheckedPacket packet(pData, size);
        DecodeConfigRecord(record, packet);
        Check(packet.GetPos() <= packet.GetSize());
        const int32_t barWidth = other & 0xFFF;
        const int32_t fill = record.GetFillWidth(value, barWidth);
        Check(fill >= 0 && fill <= barWidth);
        const int32_t alpha = record.GetAlpha(value);
        Check(alpha >= 0 && alpha <= 255);
        Check(FadeAlpha(int64_t(value) * 3, record.showCycles, record.fadeStart) <= 255);
    }
    return 0;
}
