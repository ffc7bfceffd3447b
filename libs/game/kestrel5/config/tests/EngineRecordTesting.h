#pragma once
// Decoding helpers of the engine record tests: decode bytes into a pool
// record, and check a record stream cut at every byte.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"
#include "tests/support/content/RecordWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace zun::game::testing_config {

template <class T>
struct Decoded {
    vmk::shared_ptr<T> record;
    const DataStatus* status = nullptr;
    uint64_t endPos = 0;
};

// A new record of the type's pool, decoded from `bytes` (DecodeRecord).
template <class T>
Decoded<T> DecodeBytes(const std::vector<uint8_t>& bytes, int32_t id = 7)
{
    Decoded<T> result;
    result.record = T::Create(nullptr, id);
    CheckedPacket packet(bytes.data(), bytes.size());
    result.status = result.record->DecodeRecord(packet);
    result.endPos = packet.GetPos();
    return result;
}

template <class E>
std::vector<E> VectorOf(const vmk::Array<E>& array)
{
    return std::vector<E>(array.begin(), array.end());
}

// "a b c" of a list's elements, for record descriptions.
template <class E>
std::string ListText(const vmk::Array<E>& array)
{
    std::ostringstream text;
    text << "[";
    for (const E& element : array) {
        text << " " << element;
    }
    text << " ]";
    return text.str();
}

// Every cut of the record short of its end answers MISSING with one
// warning, and the record then holds exactly the opcodes that ended before
// the cut: nothing of the opcode cut short. `describe` gives every field of
// a record as text.
template <class T, class DESCRIBE>
void ExpectEveryCutKeepsWholeOpcodes(const testcontent::RecordWriter& writer, DESCRIBE describe,
                                     std::vector<std::string>& warnings)
{
    const std::vector<uint8_t> full = writer.Finish();
    {
        const Decoded<T> whole = DecodeBytes<T>(full);
        ASSERT_EQ(whole.status, DataStatus::READY);
        ASSERT_EQ(whole.endPos, full.size());
    }
    for (uint64_t cut = 0; cut < full.size(); ++cut) {
        warnings.clear();
        const Decoded<T> expected = DecodeBytes<T>(writer.WholeOpcodesBefore(cut));
        ASSERT_EQ(expected.status, DataStatus::READY) << "cut at " << cut;
        const Decoded<T> decoded = DecodeBytes<T>(writer.CutAt(cut));
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << "cut at " << cut;
        EXPECT_EQ(warnings.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(describe(*decoded.record), describe(*expected.record)) << "cut at " << cut;
    }
}

} // namespace zun::game::testing_config
