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
// Record files are content: a file that ends before its 0, an opcode whose
// operands run past the end, or an opcode its decoder refuses (Refuse: a
// value the format does not allow, a list longer than the bytes left) stops
// the loop with MISSING and one warning naming the record, the opcode, its
// position and the reason. The fields decoded before that opcode stay as
// decoded, and PostDecode still runs.
//
// Calling order for one record: create it under a shared pointer (which
// hooks up the weak self-reference), Decode, and unless the answer is
// NOTLOADED, PostDecode once; DecodeRecord does the last two.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <cstdint>
#include <type_traits>

namespace zun::game {

class ConfigTypeList;
struct ConfigParamMap;

// Sorts a parameter map's pending pairs in (ConfigParamBlock.h).
void SortParamBlocksIn(ConfigParamMap& map);

template <class T>
class ConfigType : public vmk::enable_shared_from_this<T> {
public:
    ConfigType(ConfigTypeList* pList, int32_t id)
        : m_pConfigTypeList(pList)
        , m_id(id)
    {
    }
    ConfigType(const ConfigType&) = delete;
    ConfigType& operator=(const ConfigType&) = delete;
    // Releases the parameter map, then (in the base) the self-reference.
    virtual ~ConfigType() = default;

    // Reads the operands of one opcode (never 0) and stores them. A decoder
    // may go on with the opcodes after it, reading each straight from the
    // packet's bytes while its operands are whole, and leave the packet on
    // the first opcode it does not take (the loop reads that one next).
    // Otherwise operands are read through the checked packet; a decoder
    // stores nothing from an opcode whose reads failed (the loop sees the
    // failure and stops).
    virtual const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) = 0;
    // Finishes the record after its opcode stream; never called by Decode.
    virtual void PostDecode() = 0;

    // The decode loop, from the packet's position; leaves the position after
    // the last byte consumed. However it ends, the pairs of the record's
    // parameter opcodes are then sorted into its map.
    const DataStatus* Decode(CheckedPacket& packet);
    // Decode, then PostDecode unless the answer is NOTLOADED.
    const DataStatus* DecodeRecord(CheckedPacket& packet);

    int32_t GetMyID() const { return m_id; }
    // The list that created the record (not owned); a decoder that needs
    // another record reaches the provider through it.
    ConfigTypeList* GetOwnerList() const { return m_pConfigTypeList; }
    // The record's parameter map; empty for records that have none (only
    // some types carry one, filled by their parameter opcode).
    const vmk::shared_ptr<ConfigParamMap>& GetShared() const { return m_pShared; }

protected:
    // For DecodeOpcode: refuses the record's content with a constant text
    // that says why. The decoder stores nothing of the opcode and returns
    // what this returns; the loop then stops (see the header comment).
    const DataStatus* Refuse(const char* reason)
    {
        m_pRefusal = reason;
        return DataStatus::MISSING;
    }
    // Whether `count` list entries of at least `leastEntryBytes` each can
    // still be in the packet. A list opcode asks before it allocates, so a
    // count from content cannot size an allocation the bytes do not back.
    static bool ListFits(const CheckedPacket& packet, uint64_t count, uint64_t leastEntryBytes)
    {
        return count * leastEntryBytes <= packet.GetRemaining();
    }

    // Created by the first parameter opcode of the types that have one.
    vmk::shared_ptr<ConfigParamMap> m_pShared;

private:
    // Inlined into Decode, where the loop was before Decode sorted the
    // parameter map in: the flat records' decode keeps its one call per
    // record (callgrind over the 8 MB benchmark: +0.09 % instructions).
    [[gnu::always_inline]] inline const DataStatus* DecodeOpcodes(CheckedPacket& packet);

    // A final record type's own decoder is called directly: a virtual call
    // per opcode is a good part of the cost of a small opcode.
    const DataStatus* DecodeOpcodeOf(CheckedPacket& packet, uint8_t opcode)
    {
        if constexpr (std::is_final_v<T>) {
            return static_cast<T*>(this)->T::DecodeOpcode(packet, opcode);
        } else {
            return DecodeOpcode(packet, opcode);
        }
    }

    ConfigTypeList* m_pConfigTypeList;
    int32_t m_id;
    // Set by Refuse, read and cleared by the loop.
    const char* m_pRefusal = nullptr;
};

// Out of the class, so that a record type may instantiate the loop once,
// beside its own decoder (which a final type's loop calls directly and the
// compiler may inline): extern template in the type's header, the explicit
// instantiation in its unit.
template <class T>
const DataStatus* ConfigType<T>::Decode(CheckedPacket& packet)
{
    const DataStatus* status = DecodeOpcodes(packet);
    if (m_pShared.get() != nullptr) {
        SortParamBlocksIn(*m_pShared);
    }
    return status;
}

template <class T>
const DataStatus* ConfigType<T>::DecodeOpcodes(CheckedPacket& packet)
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
        const DataStatus* status = DecodeOpcodeOf(packet, opcode);
        if (m_pRefusal != nullptr) [[unlikely]] {
            ConfigLogWarning("record %d: opcode %u at byte %llu refused: %s", m_id, static_cast<unsigned>(opcode),
                             static_cast<unsigned long long>(opcodePos), m_pRefusal);
            m_pRefusal = nullptr;
            return DataStatus::MISSING;
        }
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

template <class T>
const DataStatus* ConfigType<T>::DecodeRecord(CheckedPacket& packet)
{
    const DataStatus* status = Decode(packet);
    if (status != DataStatus::NOTLOADED) {
        if constexpr (std::is_final_v<T>) {
            static_cast<T*>(this)->T::PostDecode();
        } else {
            PostDecode();
        }
    }
    return status;
}

} // namespace zun::game
