#pragma once
// The four kinds in which every variable value is held and carried: INTEGER
// (int32), LONG (int64), STRING (UTF-8 text) and COORDFINE (CoordFine). Each
// kind is one object; the pointer's identity is the kind. A kind reads and
// writes one value of its form on both packet classes (the engine's and the
// ported client's, which carries server messages).
//
// Byte forms (big-endian):
//   INTEGER   4 bytes, signed
//   LONG      8 bytes, signed
//   STRING    read: code-page bytes up to a NUL (the NUL is consumed);
//             write: one 0 byte, the code-page bytes, a NUL. The write form
//             has the leading 0 byte that the read form lacks.
//   COORDFINE level as one unsigned byte, then x, y, z as signed 32-bit
//             integers (written truncated toward zero)
//
// Reads take the checked packets: the values come from outside. A read that
// runs past the data leaves the packet failed (HasFailed()) and the value of
// the kind's zero; the caller tests the packet. Writes are fatal checks, and
// writing a value of another kind is a fatal check of the accessor.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>

namespace zun::game {

class VarValue;

class BaseVarType {
public:
    static constexpr int32_t INTEGER_ID = 0;
    static constexpr int32_t LONG_ID = 1;
    static constexpr int32_t STRING_ID = 2;
    static constexpr int32_t COORDFINE_ID = 3;
    static constexpr int32_t ENUM_SIZE = 4;

    // Null outside CreateAll .. DestroyAll.
    static const BaseVarType* INTEGER;
    static const BaseVarType* LONG;
    static const BaseVarType* STRING;
    static const BaseVarType* COORDFINE;

    // Creates the four kinds (INTEGER, LONG, STRING, COORDFINE). Once per
    // run; creating them twice is fatal.
    static void CreateAll();
    // Destroys them in the same order and nulls the pointers. The script
    // variable types hold default values of these kinds, so their registry
    // must be gone first (fatal otherwise).
    static void DestroyAll();
    static bool AreCreated() { return INTEGER != nullptr; }
    // The kind of an id 0 to 3, or null.
    static const BaseVarType* TryFromId(int32_t id);

    BaseVarType(const BaseVarType&) = delete;
    BaseVarType& operator=(const BaseVarType&) = delete;
    virtual ~BaseVarType() = default;

    virtual int32_t GetId() const = 0;
    // Reads one value at the position into `value`, which then holds this
    // kind; its former value is destroyed.
    virtual void ReadValue(VarValue& value, CheckedPacket& packet) const = 0;
    virtual void ReadValue(VarValue& value, tidemark::CheckedPacket& packet) const = 0;
    // Writes `value`, which must be of this kind, at the position.
    virtual void WriteValue(const VarValue& value, Packet& packet) const = 0;
    virtual void WriteValue(const VarValue& value, tidemark::Packet& packet) const = 0;

protected:
    BaseVarType() = default;
};

} // namespace zun::game
