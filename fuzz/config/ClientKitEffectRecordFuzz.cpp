// Decodes the input as an identity kit and as an effect animation. Decoding
// never reads outside the input nor sizes a list by a count the bytes cannot
// hold; the colour lists stay paired; head model slots stay within 16 bits.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/IDKType.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::fuzz::Check;

template <class R>
void CheckPairs(const R& record, size_t size)
{
    Check(record.recolourFrom.size() == record.recolourTo.size());
    Check(record.retextureFrom.size() == record.retextureTo.size());
    Check(record.recolourFrom.size() * 4 <= size && record.retextureFrom.size() * 4 <= size);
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
        IDKType record(1);
        CheckedPacket packet(pData, size);
        const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
        Check(packet.GetPos() <= packet.GetSize());
        Check(!packet.HasFailed() || !result.IsComplete());
        Check(record.models.size() * 2 <= size);
        for (int32_t model : record.models) {
            Check(model >= 0 && model <= 0xFFFF);
        }
        for (int32_t model : record.headModels) {
            Check(model >= -1 && model <= 0xFFFF);
        }
        Check(record.bodyPart >= -1 && record.bodyPart <= 255);
        CheckPairs(record, size);
    }
    {
        EffectAnimType record(1);
        CheckedPacket packet(pData, size);
        const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
        Check(packet.GetPos() <= packet.GetSize());
        Check(!packet.HasFailed() || !result.IsComplete());
        Check(record.modelId >= 0 && record.modelId <= 0xFFFF);
        Check(record.seqId >= -1 && record.seqId <= 0xFFFF);
        Check(record.ambient >= 0 && record.ambient <= 255 && record.contrast >= 0 && record.contrast <= 255);
        CheckPairs(record, size);
    }
    return 0;
}
