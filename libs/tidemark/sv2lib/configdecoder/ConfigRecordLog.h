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

// A group read whole into a list that has more file slots than any
// reference can name; the list holds the first `cap`.
void ReportListCapped(int32_t group, int32_t count, int32_t cap);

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

// Object `ownerId` names template or link `id`, which is being built already
// (`cycle`) or lies deeper than `maxDepth` records; it got a default record.
void ReportObjTemplateChain(int32_t ownerId, int32_t id, bool cycle, uint32_t maxDepth);

// A model file that the models archive will never deliver (absent, or
// refused by its decoder); the builders leave that model out.
void ReportMissingModel(int32_t modelId);
// Animation data that failed for good (absent or malformed): the sequences
// using it draw unanimated.
void ReportMissingAnimation(const char* kind, int32_t id);
// An object picture whose template chain comes back to a picture being
// drawn; it is drawn without its inner picture.
void ReportObjPictureCycle(int32_t id);

} // namespace zun::tidemark
