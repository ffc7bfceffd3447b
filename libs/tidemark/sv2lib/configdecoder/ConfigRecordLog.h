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

} // namespace zun::tidemark
