#pragma once
// A var-bit: bits lowBit to highBit (inclusive, 0 the least significant) of
// player variable baseVar. Var-bits keep many small values (flags, counters,
// variant selectors) in the 32-bit player variables; the record holds no
// value, only where the value lies. Configuration group 14, one file per id,
// a cache of 64 records.
//
// Opcodes: 1 uint16 baseVar, byte lowBit, byte highBit (a repeat
// overrides); every other opcode but 0 reads nothing.
//
// The field is masked with entry highBit - lowBit of the mask table (entry
// n is 2^(n+1) - 1). A record whose highBit is below its lowBit or above 31
// has no mask: it is an empty field that reads 0 and whose writes change
// nothing, and the first decode of each such id (per archive) is reported.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zun::tidemark {

// Where a var-bit's field lies in its player variable.
struct VarBitField {
    int32_t id = -1;
    int32_t baseVar = 0;
    uint32_t shift = 0;
    uint32_t mask = 0; // 0 for an invalid record: the field reads 0
};

class VarBitType {
public:
    explicit VarBitType(int32_t id) : m_id(id) {}

    static void SetProvider(vmk::shared_ptr<Xr4> config);
    // Never null; a missing id gives (0, 0, 0), bit 0 of variable 0.
    static vmk::shared_ptr<VarBitType> Get(int32_t id);
    // The same record by reference, valid until the next Get or GetRef of a
    // var-bit: for the reads that keep nothing.
    static const VarBitType& GetRef(int32_t id);
    // Where the field of var-bit `id` lies, for the hot read: the fields of
    // records the cache held are remembered by id in a small table, so a
    // repeated read neither searches nor reorders the cache. The table is
    // emptied with the archive; the stand-ins of a group not loaded yet are
    // never remembered.
    using Field = VarBitField;
    static Field GetField(int32_t id)
    {
        const Field& slot = s_fieldSlots[uint32_t(id) % FIELD_SLOTS];
        if (slot.id == id && id != -1) [[likely]] {
            return slot;
        }
        return LookUpField(id);
    }

    // Mask table entry n (0 to 31): the n + 1 low bits set.
    static constexpr uint32_t GetMask(int32_t n) { return n >= 31 ? 0xFFFFFFFFu : (2u << n) - 1; }

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);
    // Reports an invalid bit range, once per id.
    void PostDecode();

    bool IsValid() const { return lowBit >= 0 && lowBit <= highBit && highBit <= 31; }
    // The field's value in `variable` (the value of player variable
    // baseVar); 0 for an invalid record.
    int32_t Read(int32_t variable) const
    {
        if (!IsValid()) {
            return 0;
        }
        return int32_t((uint32_t(variable) >> lowBit) & GetMask(highBit - lowBit));
    }
    // `variable` with the field set to the low bits of `value` that fit it;
    // every other bit kept. An invalid record changes nothing.
    int32_t Write(int32_t variable, int32_t value) const
    {
        if (!IsValid()) {
            return variable;
        }
        const uint32_t field = GetMask(highBit - lowBit) << lowBit;
        return int32_t((uint32_t(variable) & ~field) | ((uint32_t(value) << lowBit) & field));
    }

    int32_t GetId() const { return m_id; }

    int32_t baseVar = 0;
    int32_t lowBit = 0;
    int32_t highBit = 0;

private:
    static constexpr size_t FIELD_SLOTS = 256;
    static Field LookUpField(int32_t id);
    static std::array<VarBitField, FIELD_SLOTS> s_fieldSlots;

    int32_t m_id;
};

// Constant-initialised: the hot read takes no guard.
constinit inline std::array<VarBitField, VarBitType::FIELD_SLOTS> VarBitType::s_fieldSlots{};

} // namespace zun::tidemark
