#pragma once
// Reads the engine's record decoders share where the packet's own accessor
// costs more than the value: content picks a big smart's width at random,
// so a branch on it is mispredicted about every third read.

#include "libs/bytepacking/Packet.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zun::game {

struct BigSmart {
    int32_t value;
    uint32_t width; // 2 or 4 bytes
};

// The big smart at `pBytes`, of which four bytes must be readable: both
// forms are built from one load and the high bit picks one, without a
// branch.
[[gnu::always_inline]] inline BigSmart BigSmartAt(const uint8_t* pBytes)
{
    uint32_t word;
    memcpy(&word, pBytes, sizeof(word));
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap32(word);
    }
    const uint32_t wide = word >> 31;
    const int32_t narrow = int32_t(word >> 16);
    const int32_t narrowValue = narrow == 0x7FFF ? -1 : narrow;
    const int32_t wideValue = int32_t(word & 0x7FFFFFFFu);
    return {wide != 0 ? wideValue : narrowValue, 2 + 2 * wide};
}

// CheckedPacket::GetBigSmart through BigSmartAt while four bytes are left
// (every read but the last few of a buffer): the same value, position and
// failure. Always inlined: as a call it costs a fifth of an identity kit's
// decode.
[[gnu::always_inline]] inline int32_t ReadBigSmart(CheckedPacket& packet)
{
    if (packet.GetRemaining() >= 4) [[likely]] {
        const BigSmart read = BigSmartAt(packet.GetData() + packet.GetPos());
        packet.SetPos(packet.GetPos() + read.width);
        return read.value;
    }
    return packet.GetBigSmart();
}

// The operand forms of opcodes with a fixed operand, for decoders that read
// runs of mixed opcodes from a table of forms by opcode: the low three bits
// are the operand's bytes (0 to 4, big-endian), OPERAND_SIGNED extends its
// sign, and OPERAND_BIG_SMART makes it a big smart (two or four bytes).
constexpr uint8_t OPERAND_NONE = 0;
constexpr uint8_t OPERAND_SIGNED = 8;
constexpr uint8_t OPERAND_BIG_SMART = 16;
constexpr uint8_t OPERAND_U8 = 1;
constexpr uint8_t OPERAND_S8 = 1 | OPERAND_SIGNED;
constexpr uint8_t OPERAND_U16 = 2;
constexpr uint8_t OPERAND_S16 = 2 | OPERAND_SIGNED;
constexpr uint8_t OPERAND_U24 = 3;
constexpr uint8_t OPERAND_I32 = 4 | OPERAND_SIGNED;

struct OperandRead {
    int32_t value; // meaningless for OPERAND_NONE
    uint32_t width;
};

// The operand of `form` at `pBytes`, of which four bytes must be readable.
// Every form is built from one load and the form picks one without a
// branch, so that a run of mixed opcodes costs one table load per opcode
// instead of a jump on the operand's kind.
[[gnu::always_inline]] inline OperandRead FixedOperandAt(const uint8_t* pBytes, uint8_t form)
{
    uint32_t word;
    memcpy(&word, pBytes, sizeof(word));
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap32(word);
    }
    const uint32_t bytes = form & 7u;
    const uint32_t shift = (32 - 8 * bytes) & 31u; // no operand: 0, the value unused
    const int32_t unsignedValue = int32_t(word >> shift);
    const int32_t signedValue = int32_t(word) >> shift;
    const int32_t fixedValue = (form & OPERAND_SIGNED) != 0 ? signedValue : unsignedValue;
    const BigSmart smart = BigSmartAt(pBytes);
    const bool isSmart = (form & OPERAND_BIG_SMART) != 0;
    return {isSmart ? smart.value : fixedValue, isSmart ? smart.width : bytes};
}

// FixedOperandAt where only `available` bytes are left (the last bytes of a
// buffer read from a zero-padded copy): the operand is whole only if its
// width is at most `available`.
[[gnu::always_inline]] inline OperandRead FixedOperandIn(const uint8_t* pBytes, uint64_t available, uint8_t form)
{
    if (available >= 4) [[likely]] {
        return FixedOperandAt(pBytes, form);
    }
    uint8_t padded[4] = {};
    if (available > 0) {
        memcpy(padded, pBytes, available);
    }
    return FixedOperandAt(padded, form);
}

[[gnu::always_inline]] inline uint16_t U16At(const uint8_t* pBytes)
{
    return uint16_t(pBytes[0] << 8 | pBytes[1]);
}

// For decoders that take a run of opcodes from the raw bytes, each only when
// its operands are whole: where an opcode's operands end, or one of these
// when they are not whole (nothing of the opcode is stored).
constexpr uint64_t OPERANDS_CUT_SHORT = ~uint64_t(0);
constexpr uint64_t OPERANDS_REFUSED = OPERANDS_CUT_SHORT - 1; // a list longer than the bytes left

// Fails the packet as a checked read past the end does (the position goes
// to the end): for an opcode found cut short in the raw bytes.
inline void FailCutShort(CheckedPacket& packet)
{
    packet.Skip(packet.GetRemaining() + 1);
}

// The frame of a decoder that takes an ordered run of opcodes straight
// from the raw bytes: `run(pData, size, pos, opcode)` takes the opcode whose
// operands start at `pos` and those after it while they come in its order,
// and answers where the operands of the first opcode it did not take would
// start (`pos` itself when it took none). The packet is left on that
// opcode's byte, for the decode loop to read again. False when the run took
// nothing: the caller decodes the opcode with its checked reads.
template <class Run>
[[gnu::always_inline]] inline bool TakeOrderedRun(CheckedPacket& packet, uint8_t opcode, Run&& run)
{
    const uint64_t operandPos = packet.GetPos();
    const uint64_t stop = run(packet.GetData(), packet.GetSize(), operandPos, opcode);
    if (stop == operandPos) [[unlikely]] {
        return false;
    }
    packet.SetPos(stop - 1);
    return true;
}

// The frame of a decoder whose record is a run of opcodes, most with a
// fixed operand: the run is read in one loop over the raw bytes, where the
// decode loop would take every opcode with its own checked reads and store
// and reload the position through the packet. `take(opcode, pos)` stores
// the opcode whose operands start at `pos` when they are whole and answers
// where they end, else OPERANDS_CUT_SHORT or OPERANDS_REFUSED (storing
// nothing). So the run never fails: the first opcode that is cut short or
// refused is left to the decode loop, which hands it back here as the first
// of a call, to fail or refuse it under its own name. Leaves the packet on
// the first opcode not taken (or failed, when the first was cut short) and
// answers false when the first opcode was refused: the caller refuses the
// record with its reason.
template <class Take>
[[gnu::always_inline]] inline bool TakeOpcodeRun(CheckedPacket& packet, uint8_t opcode, Take&& take)
{
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    uint64_t pos = take(opcode, packet.GetPos());
    if (pos == OPERANDS_REFUSED) {
        return false;
    }
    if (pos == OPERANDS_CUT_SHORT) {
        FailCutShort(packet);
        return true;
    }
    while (pos < size && pData[pos] != 0) {
        const uint64_t end = take(pData[pos], pos + 1);
        if (end >= OPERANDS_REFUSED) {
            break;
        }
        pos = end;
    }
    packet.SetPos(pos);
    return true;
}

} // namespace zun::game
