#pragma once
// Writes configuration record streams: opcode bytes, each followed by its
// fields, ended by a 0. The typed writers (EngineRecordWriter.h) put named
// fields through it; tests add raw, unknown and repeated opcodes, cut the
// stream at any byte, and lay records into archive groups.
//
//   RecordWriter record;
//   record.Op(1).BigSmart(-1).Op(200);    // a field, then an unknown opcode
//   record.Raw({0x80});                    // bytes no opcode owns
//   Bytes file = record.Finish();          // ... plus the terminating 0
//   Bytes cut = record.CutAt(3);           // the first 3 bytes of `file`
//   Bytes whole = record.WholeOpcodesBefore(3);  // the opcodes that fit, then 0

#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zun::testcontent {

class RecordWriter {
public:
    // Starts an opcode (1 to 255; 0 ends the record, see Finish).
    RecordWriter& Op(uint8_t opcode);

    RecordWriter& U8(uint32_t value);
    RecordWriter& U16(uint32_t value);
    RecordWriter& I16(int32_t value);
    RecordWriter& U24(uint32_t value);
    RecordWriter& U32(uint32_t value);
    RecordWriter& I32(int32_t value) { return U32(uint32_t(value)); }
    RecordWriter& Smart(uint32_t value);
    RecordWriter& SignedSmart(int32_t value);
    RecordWriter& BigSmart(int32_t value);
    RecordWriter& Smart2Or4(uint32_t value);
    RecordWriter& Id16(int32_t id);
    RecordWriter& String(std::string_view utf8, bool leadingZero = false);
    RecordWriter& Coord(int32_t level, int32_t x, int32_t z);
    // Bytes inside the current opcode's fields, or (before any Op) ahead of
    // every opcode.
    RecordWriter& Raw(std::span<const uint8_t> bytes);
    RecordWriter& Raw(std::initializer_list<uint8_t> bytes) { return Raw(std::span(bytes.begin(), bytes.size())); }

    // The opcodes so far, without the terminating 0.
    const Bytes& Body() const { return m_bytes; }
    // The whole record: the body and its 0.
    Bytes Finish() const;
    // The first `length` bytes of Finish().
    Bytes CutAt(uint64_t length) const;
    // The opcodes that end at or before byte `length` of the body, then 0:
    // what a reader that keeps whole opcodes only has from CutAt(length).
    Bytes WholeOpcodesBefore(uint64_t length) const;
    // Where each opcode starts in the body.
    const std::vector<uint64_t>& OpcodeStarts() const { return m_starts; }

private:
    Bytes m_bytes;
    std::vector<uint64_t> m_starts;
};

// The finished record of a typed writer's fields: the Append overload of
// FIELDS (EngineRecordWriter.h, ConfigRecordWriter.h), then the 0.
template <class FIELDS>
Bytes RecordOf(const FIELDS& fields)
{
    RecordWriter record;
    Append(record, fields);
    return record.Finish();
}

// Where a configuration record lies in its archive: a type without a split
// (bits 0) keeps record id in file id of group `typeNumber`; a split type
// keeps it in group id >> bits, file id & (2^bits - 1).
struct RecordPlace {
    int32_t group = 0;
    int32_t file = 0;
};
RecordPlace PlaceOfRecord(int32_t typeNumber, int32_t bits, int32_t id);
// Adds the record's file to the archive at its place.
void AddRecord(ArchiveBuilder& archive, int32_t typeNumber, int32_t bits, int32_t id, Bytes record);

} // namespace zun::testcontent
