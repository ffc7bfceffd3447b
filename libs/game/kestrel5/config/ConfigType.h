#pragma once
// The base of every configuration record: one entry of a configuration list,
// decoded from one archive file and addressed by its id. The file is a stream
// of opcodes, each followed by its operands, that ends with a 0 byte; the
// base's decode loop hands each opcode to the record's DecodeOpcode.
//
// Status rules of the loop:
// - a 0 opcode ends the record: READY; bytes after it are not looked at;
// - MISSING from DecodeOpcode (an opcode it does not know) goes on with the
//   next byte as the next opcode;
// - NOTLOADED (the opcode needs another record that is not here yet) ends
//   the loop at once; the caller drops the record and tries again later.
// Record files are content: a file that ends before its 0, or an opcode
// whose operands run past the end, stops the loop with MISSING and one
// warning. The fields decoded before that opcode stay as decoded.
//
// Calling order for one record: create it under a shared pointer (which
// hooks up the weak self-reference), Decode, and unless the answer is
// NOTLOADED, PostDecode once; DecodeRecord does the last two.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <cstdint>

namespace zun::game {

class ConfigTypeList;

template <class T>
class ConfigType : public vmk::enable_shared_from_this<T> {
public:
    ConfigType(ConfigTypeList* pList, int32_t id)
        : m_pList(pList)
        , m_id(id)
    {
    }
    ConfigType(const ConfigType&) = delete;
    ConfigType& operator=(const ConfigType&) = delete;
    virtual ~ConfigType() = default;

    // Reads the operands of one opcode (never 0) and stores them. Operands
    // are read through the checked packet; a decoder stores nothing from an
    // opcode whose reads failed (the loop sees the failure and stops).
    virtual const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) = 0;
    // Finishes the record after its opcode stream; never called by Decode.
    virtual void PostDecode() = 0;

    // The decode loop, from the packet's position; leaves the position after
    // the last byte consumed.
    const DataStatus* Decode(CheckedPacket& packet)
    {
        for (;;) {
            const uint64_t opcodePos = packet.GetPos();
            const uint8_t opcode = packet.GetUInt8();
            if (packet.HasFailed()) {
                ConfigLogWarning("record %d: ends at byte %llu without its terminating 0", m_id,
                                 static_cast<unsigned long long>(opcodePos));
                return DataStatus::MISSING;
            }
            if (opcode == 0) {
                return DataStatus::READY;
            }
            const DataStatus* status = DecodeOpcode(packet, opcode);
            if (packet.HasFailed()) {
                ConfigLogWarning("record %d: opcode %u at byte %llu runs past the end (%llu bytes)", m_id,
                                 static_cast<unsigned>(opcode), static_cast<unsigned long long>(opcodePos),
                                 static_cast<unsigned long long>(packet.GetSize()));
                return DataStatus::MISSING;
            }
            if (status == DataStatus::NOTLOADED) {
                return DataStatus::NOTLOADED;
            }
        }
    }

    // Decode, then PostDecode unless the answer is NOTLOADED.
    const DataStatus* DecodeRecord(CheckedPacket& packet)
    {
        const DataStatus* status = Decode(packet);
        if (status != DataStatus::NOTLOADED) {
            PostDecode();
        }
        return status;
    }

    int32_t GetMyID() const { return m_id; }
    // The list that created the record (not owned); a decoder that needs
    // another record reaches the provider through it.
    ConfigTypeList* GetOwnerList() const { return m_pList; }

private:
    ConfigTypeList* m_pList;
    int32_t m_id;
};

} // namespace zun::game
