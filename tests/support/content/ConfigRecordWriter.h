#pragma once
// Named fields in, opcode bytes out: writers of the client's configuration
// records read one id at a time (content archive 2), from the record
// formats' opcode tables. As in EngineRecordWriter.h, each Append writes
// the opcodes of the fields that are set, in ascending opcode order, onto a
// RecordWriter (which may hold other opcodes before and take more after);
// ConfigRecord gives the finished record. Text fields are UTF-8 and written
// in the code page.
//
// Inventories use InvFields of EngineRecordWriter.h: the client's record
// is its opcode 2. Hit marks use HitmarkFields there: the client's record is
// its opcodes 1 to 14, 17 and 18 (16, 19 and 20 are the engine's own and
// would be read as other opcodes).
//
// ConfigArchive lays records into the archive's groups and serves it from
// memory, with groups that can be held back as not loaded.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/RecordFields.h"
#include "tests/support/content/RecordWriter.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zun::testcontent {

// Enumerations (group 8).
struct EnumFields {
    std::optional<uint8_t> keyType, valueType;                                 // 1, 2
    std::optional<std::string> defaultString;                                  // 3
    std::optional<int32_t> defaultInt;                                         // 4
    std::optional<std::vector<std::pair<int32_t, std::string>>> stringEntries; // 5: at most 65535
    std::optional<std::vector<std::pair<int32_t, int32_t>>> intEntries;        // 6: at most 65535
};
void Append(RecordWriter& record, const EnumFields& fields);

// Var-bits (group 14): opcode 1 carries the three.
struct VarBitFields {
    struct Range {
        uint16_t baseVar = 0;
        uint8_t lowBit = 0;
        uint8_t highBit = 0;
    };
    std::optional<Range> range; // 1
};
void Append(RecordWriter& record, const VarBitFields& fields);

// Parameter types (group 11).
struct ParamTypeFields {
    std::optional<uint8_t> typeByte;          // 1: the code-page byte ('s' for strings)
    std::optional<int32_t> defaultInt;        // 2
    bool clearDefaultFlag = false;            // 4
    std::optional<std::string> defaultString; // 5
};
void Append(RecordWriter& record, const ParamTypeFields& fields);

// Parameter sets (group 34): each table is one opcode 249.
struct ParamSetFields {
    std::vector<std::vector<ParamEntry>> tables;
};
void Append(RecordWriter& record, const ParamSetFields& fields);

// Player variables (group 16).
struct VarPlayerFields {
    std::optional<uint16_t> clientCode; // 5
};
void Append(RecordWriter& record, const VarPlayerFields& fields);

// Client integer (group 19) and string (group 37) variables.
struct VarClientFields {
    bool persistent = false; // 2
};
void Append(RecordWriter& record, const VarClientFields& fields);

// Head bars (group 33).
struct HeadbarFields {
    std::optional<uint16_t> op1Value;             // 1
    std::optional<uint8_t> sortOrder;             // 2
    std::optional<uint8_t> replacePriority;       // 3
    bool fadeAtStart = false;                     // 4
    std::optional<uint16_t> showCycles;           // 5
    std::optional<uint8_t> op6Value;              // 6
    std::optional<int32_t> frontSprite;           // 7
    std::optional<int32_t> backSprite;            // 8
    std::optional<uint16_t> fadeStart;            // 11
    std::optional<uint8_t> width;                 // 14
    std::optional<uint8_t> fillInset;             // 15
};
void Append(RecordWriter& record, const HeadbarFields& fields);

// The finished record of the fields.
template <class FIELDS>
Bytes ConfigRecord(const FIELDS& fields)
{
    return RecordOf(fields);
}

// The configuration archive served from memory:
//
//   ConfigArchive archive;
//   archive.Add(ConfigGroups::ENUM, 3, ConfigRecord(fields)).HoldBack(ConfigGroups::INV);
//   EnumType::SetProvider(archive.Open());   // the index is in
//   ...                                      // group 5 answers not loaded
//   archive.Release(ConfigGroups::INV);      // now it is served
class ConfigArchive {
public:
    static constexpr int32_t ARCHIVE = 2;

    ConfigArchive& Add(int32_t group, int32_t id, Bytes record);
    ArchiveBuilder& Builder() { return m_builder; }
    // The group is listed in the index but not served until Release.
    ConfigArchive& HoldBack(int32_t group);
    // Opens the archive with its index in.
    vmk::shared_ptr<tidemark::Xr4> Open();
    // Serves a held-back group to the requests waiting for it.
    void Release(int32_t group);
    MemoryLoader& Loader() { return m_loader; }

private:
    ArchiveBuilder m_builder;
    MemoryLoader m_loader;
    std::set<int32_t> m_heldBack;
};

} // namespace zun::testcontent
