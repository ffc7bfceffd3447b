#pragma once
// The opcode loop shared by the client's configuration records. A record
// file is a stream of opcodes, each followed by the payload its type
// defines, ended by a 0 opcode:
//
//   for (;;) { opcode = byte; if (opcode == 0) break; record.DecodeOpcode(packet, opcode); }
//
// A record type supplies `void DecodeOpcode(zun::CheckedPacket&, uint8_t opcode)`:
// it reads the payload of the opcodes it defines and reads nothing for the
// others, so the next byte is taken as the next opcode. Its reads go through
// the checked packet; the loop looks at the packet's failure flag after
// every opcode.
//
// Record files come from the content archives, so a file that ends inside a
// payload or before its 0 is no reason to stop the program: the loop ends
// with CUT_SHORT and the caller keeps the record with its defaults. The list
// types' files may also simply end at an opcode boundary (END_OF_BYTES).

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"

#include <concepts>
#include <cstdint>

namespace zun::tidemark {

struct ConfigRecordDecodeResult {
    enum class End : uint8_t {
        TERMINATED,   // a 0 opcode
        END_OF_BYTES, // the bytes ran out where an opcode was due (list types only)
        CUT_SHORT,    // the bytes ran out inside a payload, or before the 0
    };

    End m_end = End::TERMINATED;
    // Where the last opcode read starts, and the opcode (0 when the bytes
    // ran out where an opcode was due).
    uint64_t m_opcodePos = 0;
    uint8_t m_opcode = 0;

    bool IsComplete() const { return m_end != End::CUT_SHORT; }
};

namespace configrecorddetail {

template <class R>
ConfigRecordDecodeResult DecodeOpcodes(R& record, zun::CheckedPacket& packet, bool endOfBytesEnds)
{
    using End = ConfigRecordDecodeResult::End;
    ConfigRecordDecodeResult result;
    for (;;) {
        result.m_opcodePos = packet.GetPos();
        if (packet.GetRemaining() == 0) {
            result.m_opcode = 0;
            result.m_end = endOfBytesEnds ? End::END_OF_BYTES : End::CUT_SHORT;
            return result;
        }
        result.m_opcode = packet.GetUInt8();
        if (result.m_opcode == 0) {
            result.m_end = End::TERMINATED;
            return result;
        }
        record.DecodeOpcode(packet, result.m_opcode);
        if (packet.HasFailed()) {
            result.m_end = End::CUT_SHORT;
            return result;
        }
    }
}

} // namespace configrecorddetail

// Runs the loop from the packet's position. With `endOfBytesEnds` (the list
// types) running out of bytes where an opcode is due ends the record. A
// record with a parameter table (`params`) gets its tables sorted in once,
// when the loop ends however it ends (ParamTableScope).
template <class R>
ConfigRecordDecodeResult DecodeConfigRecord(R& record, zun::CheckedPacket& packet, bool endOfBytesEnds = false)
{
    if constexpr (requires { { record.params } -> std::same_as<ParamTable&>; }) {
        ParamTableScope params(record.params);
        const ConfigRecordDecodeResult result = configrecorddetail::DecodeOpcodes(record, packet, endOfBytesEnds);
        params.Finish();
        return result;
    } else {
        return configrecorddetail::DecodeOpcodes(record, packet, endOfBytesEnds);
    }
}

// Calls the type's step after a decoded record, for the types that have one
// (`void PostDecode()`).
template <class R>
void RunPostDecode(R& record)
{
    if constexpr (requires { record.PostDecode(); }) {
        record.PostDecode();
    }
}

} // namespace zun::tidemark
