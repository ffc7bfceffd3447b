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

void ReportListCapped(int32_t group, int32_t count, int32_t cap)
{
    g_configRecordWarnings.Warn("group %d: %d file slots; read the first %d", group, count, cap);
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

void ReportObjTemplateChain(int32_t ownerId, int32_t id, bool cycle, uint32_t maxDepth)
{
    if (cycle) {
        g_configRecordWarnings.Warn("object %d: template or link %d is being built already (a cycle); used the defaults",
                                    ownerId, id);
        return;
    }
    g_configRecordWarnings.Warn("object %d: template or link %d lies deeper than %u records; used the defaults",
                                ownerId, id, maxDepth);
}

void ReportMissingModel(int32_t modelId)
{
    g_configRecordWarnings.Warn("model %d is not in the models archive or cannot be read; left out", modelId);
}

void ReportMissingAnimation(const char* kind, int32_t id)
{
    g_configRecordWarnings.Warn("%s %d is absent or cannot be read; drawn unanimated", kind, id);
}

void ReportObjPictureCycle(int32_t id)
{
    g_configRecordWarnings.Warn("object %d: its picture's template chain comes back to a picture being drawn; "
                                "drawn without its inner picture", id);
}

} // namespace zun::tidemark
