// Decodes the input as a sequence. Decoding never reads outside the input
// nor sizes a list by a count the bytes cannot hold; the movement modes are
// derived when not given; the per-frame reads answer for any frame.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"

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
    SeqType record(1);
    CheckedPacket packet(pData, size);
    const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
    Check(packet.GetPos() <= packet.GetSize());
    Check(!packet.HasFailed() || !result.IsComplete());
    // Six bytes a frame, five a skeletal sound: no list outgrows the input.
    Check(record.frameIds.size() * 6 <= size && record.frameIds.size() == record.frameDelays.size());
    Check(record.skeletalSounds.size() * 5 <= size);
    Check(record.skeletalMask.empty() || record.skeletalMask.size() == SeqType::SKELETAL_MASK_SIZE);
    Check(record.maskLabels.empty() || record.maskLabels.back() == SeqType::MASK_LABELS_END);
    if (result.IsComplete()) {
        RunPostDecode(record);
        Check(record.movingMode >= 0 && record.movingMode <= 255);
        Check(record.standingMode >= 0 && record.standingMode <= 255);
    }
    const int32_t frames = record.GetFrameCount();
    for (int32_t frame : {-1, 0, frames - 1, frames, frames + 1, INT32_MAX}) {
        Check(record.GetFrameDelay(frame) >= 0);
        Check(record.GetFrameSound(frame) >= 0 && record.GetFrameSound(frame) <= 0xFFFFFF);
        (void)record.GetOverlayFrameId(frame);
    }
    return 0;
}
