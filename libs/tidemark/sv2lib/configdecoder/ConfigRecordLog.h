#pragma once
// Reports about configuration records that could not be decoded. They go to
// standard error unless a sink is installed; tests install one to see them.

#include <cstdint>

namespace zun::tidemark {

using ConfigRecordLogSink = void (*)(const char* message);

// Installs `sink` (null: standard error) and returns the previous one.
ConfigRecordLogSink SetConfigRecordLogSink(ConfigRecordLogSink sink);

// A record file that ends inside an opcode's payload or before its
// terminating 0; the record was kept with its defaults.
void ReportCutShortRecord(int32_t group, int32_t id, uint64_t opcodePos, uint32_t opcode, uint64_t size);

// A var-bit whose bit range is empty or leaves the 32 bits of its variable;
// it reads 0 and writes nothing.
void ReportInvalidVarBitRange(int32_t id, int32_t lowBit, int32_t highBit);

// A var-bit over a player variable outside the client's values; it reads 0.
void ReportVarBitVariableOutOfRange(int32_t varBit, int32_t baseVar);

// A record's variant selector names a player variable outside the client's
// values; the record takes its default variant.
void ReportSelectorVariableOutOfRange(int32_t varp);

// A parameter asked for as one kind (a string or a number) that the record
// of `group` and `ownerId` stores as the other; the caller's default was
// returned.
void ReportWrongParamKind(int32_t group, int32_t ownerId, int32_t paramId, bool expectedString);

} // namespace zun::tidemark
