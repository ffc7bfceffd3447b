#include "tests/support/content/RecordWriter.h"

#include "tests/support/content/RecordFields.h"

#include <algorithm>
#include <stdexcept>

namespace zun::testcontent {

RecordWriter& RecordWriter::Op(uint8_t opcode)
{
    if (opcode == 0) {
        throw std::out_of_range("opcode 0 ends a record: use Finish");
    }
    m_starts.push_back(m_bytes.size());
    m_bytes.push_back(opcode);
    return *this;
}

RecordWriter& RecordWriter::U8(uint32_t value)
{
    if (value > 0xFF) {
        throw std::out_of_range("byte field: " + std::to_string(value));
    }
    m_bytes.push_back(uint8_t(value));
    return *this;
}

RecordWriter& RecordWriter::U16(uint32_t value)
{
    if (value > 0xFFFF) {
        throw std::out_of_range("16-bit field: " + std::to_string(value));
    }
    AppendBig16(m_bytes, value);
    return *this;
}

RecordWriter& RecordWriter::I16(int32_t value)
{
    if (value < -32768 || value > 32767) {
        throw std::out_of_range("signed 16-bit field: " + std::to_string(value));
    }
    AppendBig16(m_bytes, uint32_t(value) & 0xFFFFu);
    return *this;
}

RecordWriter& RecordWriter::U24(uint32_t value)
{
    AppendBig24(m_bytes, value);
    return *this;
}

RecordWriter& RecordWriter::U32(uint32_t value)
{
    AppendBig32(m_bytes, value);
    return *this;
}

RecordWriter& RecordWriter::Smart(uint32_t value)
{
    AppendSmart(m_bytes, value);
    return *this;
}

RecordWriter& RecordWriter::SignedSmart(int32_t value)
{
    AppendSignedSmart(m_bytes, value);
    return *this;
}

RecordWriter& RecordWriter::BigSmart(int32_t value)
{
    AppendBigSmart(m_bytes, value);
    return *this;
}

RecordWriter& RecordWriter::Smart2Or4(uint32_t value)
{
    if (value > 0x7FFFFFFF) {
        throw std::out_of_range("2-or-4-byte field: " + std::to_string(value));
    }
    AppendSmart2Or4(m_bytes, value);
    return *this;
}

RecordWriter& RecordWriter::Id16(int32_t id)
{
    AppendId16(m_bytes, id);
    return *this;
}

RecordWriter& RecordWriter::String(std::string_view utf8, bool leadingZero)
{
    AppendString(m_bytes, utf8, leadingZero);
    return *this;
}

RecordWriter& RecordWriter::Coord(int32_t level, int32_t x, int32_t z)
{
    AppendBig32(m_bytes, PackCoord(level, x, z));
    return *this;
}

RecordWriter& RecordWriter::Raw(std::span<const uint8_t> bytes)
{
    AppendBytes(m_bytes, bytes);
    return *this;
}

Bytes RecordWriter::Finish() const
{
    Bytes record = m_bytes;
    record.push_back(0);
    return record;
}

Bytes RecordWriter::CutAt(uint64_t length) const
{
    Bytes record = Finish();
    record.resize(std::min<uint64_t>(length, record.size()));
    return record;
}

Bytes RecordWriter::WholeOpcodesBefore(uint64_t length) const
{
    // Opcodes end where the next one starts, the last at the body's end.
    uint64_t end = 0;
    for (uint64_t boundary : m_starts) {
        if (boundary <= length) {
            end = boundary;
        }
    }
    if (m_bytes.size() <= length) {
        end = m_bytes.size();
    }
    Bytes record(m_bytes.begin(), m_bytes.begin() + int64_t(end));
    record.push_back(0);
    return record;
}

RecordPlace PlaceOfRecord(int32_t typeNumber, int32_t bits, int32_t id)
{
    if (bits == 0) {
        return {typeNumber, id};
    }
    return {id >> bits, id & ((1 << bits) - 1)};
}

void AddRecord(ArchiveBuilder& archive, int32_t typeNumber, int32_t bits, int32_t id, Bytes record)
{
    const RecordPlace place = PlaceOfRecord(typeNumber, bits, id);
    archive.AddFile(place.group, place.file, std::move(record));
}

} // namespace zun::testcontent
