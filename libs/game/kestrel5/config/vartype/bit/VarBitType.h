#pragma once
// A bit-field variable: a named range of bits inside the 32-bit integer
// value of another variable, its base variable. Opcodes:
//   1  the base variable: its domain number (unsigned 8-bit), then its id
//      (big smart); resolved through the owner list's provider while
//      decoding
//   2  lowest bit, then highest bit (unsigned 8-bit each)
// Any other opcode has no operands and answers READY.
//
// Opcode 1 answers NOTLOADED while the base variable is not loaded yet (the
// loader drops the record and tries again later). Content we cannot use is
// reported and the opcode answers MISSING, so decoding goes on: a domain
// number without a domain, a base variable its loaded list does not have
// (the base stays empty), a range whose highest bit is above 31 or below
// its lowest (the range keeps its former bits).
//
// Bit arithmetic is done in uint32: a 32-bit range (0 to 31) has mask 0,
// so it reads 0 and only the value 0 fits. Records come from a pool of 8192.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class VarType;

class VarBitType final : public ConfigType<VarBitType> {
public:
    static constexpr int POOL_CAPACITY = 8192;
    static constexpr int32_t HIGHEST_BIT_LIMIT = 31;

    VarBitType(ConfigTypeList* pList, int32_t id);
    ~VarBitType() override;

    // A record from the pool (from the heap when the pool is full).
    static vmk::shared_ptr<VarBitType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Places `value` into the range of `current`. A negative value or one
    // above the mask does not fit: `current` comes back unchanged and
    // *pFitted (when given) is false.
    int32_t SetBits(int32_t current, int32_t value, bool* pFitted) const;
    // The range's value in `value`: (value >> lowest, arithmetic) AND mask.
    int32_t GetBits(int32_t value) const
    {
        return int32_t(uint32_t(value >> m_lowestBit) & GetMask());
    }
    // (highest - lowest + 1) one-bits, the count taken modulo 32.
    uint32_t GetMask() const
    {
        const uint32_t width = uint32_t(m_highestBit - m_lowestBit + 1) & 31u;
        return ~(~uint32_t(0) << width);
    }

    // Empty until opcode 1 resolved it.
    const vmk::shared_ptr<VarType>& GetBaseVar() const { return m_baseVar; }
    int32_t GetLowestBit() const { return m_lowestBit; }
    int32_t GetHighestBit() const { return m_highestBit; }

private:
    vmk::shared_ptr<VarType> m_baseVar;
    int32_t m_lowestBit = 0;
    int32_t m_highestBit = 0;
};

} // namespace zun::game
