// Decodes the input as each of the engine's structured record types
// (achievements, database tables and rows, enumerations, parameter types,
// quests), each record from its pool. A decode ends on the record's 0
// (READY), or answers MISSING with exactly one warning; it never reads
// outside the input or stops, and what it keeps holds together.

#include "fuzz/FuzzCheck.h"
#include "libs/game/kestrel5/config/AchievementType.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/ConfigParamMap.h"
#include "libs/game/kestrel5/config/DBTableType.h"
#include "libs/game/kestrel5/config/EnumType.h"
#include "libs/game/kestrel5/config/ParamType.h"
#include "libs/game/kestrel5/config/QuestType.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"

#include <cstdint>
#include <cstdlib>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using namespace zun::game;

int g_warnings = 0;

using zun::fuzz::Check;

template <class T, class CHECK>
void DecodeAs(const uint8_t* pData, size_t size, CHECK check)
{
    CheckedPacket packet(pData, size);
    vmk::shared_ptr<T> record = T::Create(nullptr, 1);
    g_warnings = 0;
    const DataStatus* status = record->DecodeRecord(packet);
    Check(packet.GetPos() <= packet.GetSize());
    Check(status == DataStatus::READY ? g_warnings == 0 : status == DataStatus::MISSING && g_warnings == 1);
    check(*record);
}

// Every column's values are whole tuples of its types.
void CheckColumns(const vmk::vector<DBColumnTypes>& types, const vmk::vector<DBColumnValues>& values)
{
    for (size_t c = 0; c < values.size() && c < types.size(); ++c) {
        Check(types[c].empty() ? values[c].empty() : values[c].size() % types[c].size() == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigLogSink([](const char*) { ++g_warnings; });
    BaseVarType::CreateAll();
    ScriptVarType::CreateAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    DecodeAs<AchievementType>(pData, size, [](const AchievementType& r) {
        Check(r.m_numPrereqGroupsToComplete >= 0 && r.m_numReqGroupsToComplete >= 0);
        Check(!r.m_reqsToCompletePerGroup.empty() && r.m_numReqsPerGroup.size() == r.m_reqsToCompletePerGroup.size());
        for (const auto& groups : r.m_prereqGroups) {
            for (size_t g = 0; g < groups.size(); ++g) {
                for (const auto& entry : groups[g]) {
                    Check(entry.m_group == int32_t(g));
                }
            }
        }
    });
    DecodeAs<DBTableType>(pData, size, [](const DBTableType& r) {
        Check(r.m_columnTypes.size() <= 255);
        Check(r.m_columnDefaults.empty() || r.m_columnDefaults.size() == r.m_columnTypes.size());
        CheckColumns(r.m_columnTypes, r.m_columnDefaults);
    });
    DecodeAs<DBRowType>(pData, size, [](const DBRowType& r) {
        Check(r.m_columnTypes.size() == r.m_columnValues.size() && r.m_columnTypes.size() <= 255);
        CheckColumns(r.m_columnTypes, r.m_columnValues);
    });
    DecodeAs<EnumType>(pData, size, [](const EnumType& r) {
        Check(r.m_entryCount >= 0 && r.m_entryCount <= 0xFFFF && r.m_denseEntries.size() <= 0xFFFF);
        for (const auto& [key, value] : r.m_entries) {
            Check(key.GetType() == BaseVarType::INTEGER && !value.IsEmpty());
        }
        Check(r.m_defaultInt.IsEmpty() || r.m_defaultInt.GetType() == BaseVarType::INTEGER);
    });
    DecodeAs<ParamType>(pData, size, [](const ParamType& r) {
        Check(r.m_type == nullptr || ScriptVarType::FromId(r.m_type->id) == r.m_type);
    });
    DecodeAs<QuestType>(pData, size, [](const QuestType& r) {
        Check(!r.m_altText.empty() || r.m_text.empty());
        Check(r.m_op3Entries.size() <= 255 && r.m_op10Coords.size() <= 255 && r.m_op18Entries.size() <= 255);
        for (const auto& entry : r.m_op3Entries) {
            Check(entry.id >= 0 && entry.id <= 0xFFFF);
        }
        if (r.GetShared().get() != nullptr) {
            for (const auto& [key, value] : r.GetShared()->m_values) {
                Check(key >= 0 && key <= 0xFFFFFF && !value.IsEmpty());
            }
        }
    });
    return 0;
}
