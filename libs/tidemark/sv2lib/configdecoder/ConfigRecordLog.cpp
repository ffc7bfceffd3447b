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

void ReportInvalidVarBitRange(int32_t id, int32_t lowBit, int32_t highBit)
{
    g_configRecordWarnings.Warn("var-bit %d: bits %d to %d are no field of a 32-bit variable; it reads 0", id, lowBit,
                                highBit);
}

void ReportVarBitVariableOutOfRange(int32_t varBit, int32_t baseVar)
{
    g_configRecordWarnings.Warn("var-bit %d: player variable %d is outside 0 to 3999; it reads 0", varBit, baseVar);
}

void ReportSelectorVariableOutOfRange(int32_t varp)
{
    g_configRecordWarnings.Warn(
        "variant selector: player variable %d is outside 0 to 3999; its records take their default", varp);
}

void ReportWrongParamKind(int32_t group, int32_t ownerId, int32_t paramId, bool expectedString)
{
    g_configRecordWarnings.Warn("group %d record %d: parameter %d asked for as a %s holds a %s; gave the default",
                                group, ownerId, paramId, expectedString ? "string" : "number",
                                expectedString ? "number" : "string");
}

} // namespace zun::tidemark
