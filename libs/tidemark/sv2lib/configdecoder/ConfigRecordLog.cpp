#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"

#include "libs/vmk/WarningChannel.h"

namespace zun::tidemark {

namespace {
constinit WarningChannel g_configRecordWarnings{"config records"};
} // namespace

ConfigRecordLogSink SetConfigRecordLogSink(ConfigRecordLogSink sink)
{
    return g_configRecordWarnings.SetSink(sink);
}

void ReportCutShortRecord(int32_t group, int32_t id, uint64_t opcodePos, uint32_t opcode, uint64_t size)
{
    if (opcode == 0) {
        g_configRecordWarnings.Warn("group %d record %d: %llu bytes without the terminating 0; kept the defaults",
                                    group, id, static_cast<unsigned long long>(size));
        return;
    }
    g_configRecordWarnings.Warn(
        "group %d record %d: opcode %u at byte %llu runs past the end (%llu bytes); kept the defaults", group, id,
        opcode, static_cast<unsigned long long>(opcodePos), static_cast<unsigned long long>(size));
}

} // namespace zun::tidemark
