// Runs the client's configuration record loop over the input, in both its
// forms (the cached types' and the list types'), with a record that reads
// every field encoding the record types use. The loop never reads outside
// the input or stops; a complete record ends on its 0 (or, for the list
// form, at the end of the bytes), a cut one with the packet's failure.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"

#include <cstdint>
#include <cstdlib>

namespace {

using zun::CheckedPacket;
using zun::tidemark::ConfigRecordDecodeResult;
using zun::tidemark::DecodeConfigRecord;
using zun::fuzz::Check;

struct FuzzRecord {
    void DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
    {
        switch (opcode % 8) {
        case 1:
            m_sum += packet.GetUInt8();
            break;
        case 2:
            m_sum += packet.GetUInt16();
            break;
        case 3:
            m_sum += packet.GetUInt24();
            break;
        case 4:
            m_sum += packet.GetInt32();
            break;
        case 5:
            packet.GetString(m_text);
            break;
        case 6:
            m_sum += packet.GetBigSmart();
            break;
        default:
            break;
        }
    }
    int64_t m_sum = 0;
    vmk::string m_text;
};

void RunLoop(const uint8_t* pData, size_t size, bool endOfBytesEnds)
{
    CheckedPacket packet(pData, size);
    FuzzRecord record;
    const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet, endOfBytesEnds);
    Check(packet.GetPos() <= packet.GetSize());
    Check(result.m_opcodePos < size || result.m_opcode == 0);
    switch (result.m_end) {
    case ConfigRecordDecodeResult::End::TERMINATED:
        Check(!packet.HasFailed() && packet.GetPos() >= 1 && pData[packet.GetPos() - 1] == 0);
        break;
    case ConfigRecordDecodeResult::End::END_OF_BYTES:
        Check(endOfBytesEnds && !packet.HasFailed() && packet.GetPos() == size);
        break;
    case ConfigRecordDecodeResult::End::CUT_SHORT:
        Check(packet.HasFailed() || (!endOfBytesEnds && packet.GetPos() == size));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    RunLoop(pData, size, false);
    RunLoop(pData, size, true);
    return 0;
}
