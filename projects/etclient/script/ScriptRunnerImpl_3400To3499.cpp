// Operations 3400-3499: lookups in the configuration's enum tables. Only
// 3400, 3408 and 3411 exist. A table whose value array is shorter than its
// count (content can say so) answers the default for the entries the array
// lacks.

#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <algorithm>

namespace zun {

namespace enum_range {
namespace {

constexpr int32_t STRING_TYPE = 's';

// The index of the first entry with `key`, or -1.
int32_t FindKey(const tidemark::EnumType& table, int32_t key)
{
    const int32_t count = std::min<int32_t>(std::max(table.count, 0), int32_t(table.keys.size()));
    for (int32_t i = 0; i < count; ++i) {
        if (table.keys[size_t(i)] == key) {
            return i;
        }
    }
    return -1;
}

const vmk::string& TextOf(const tidemark::EnumType& table, int32_t key)
{
    const int32_t index = FindKey(table, key);
    return index >= 0 && size_t(index) < table.stringValues.size() ? table.stringValues[size_t(index)]
                                                                    : table.defaultString;
}

int32_t IntOf(const tidemark::EnumType& table, int32_t key)
{
    const int32_t index = FindKey(table, key);
    return index >= 0 && size_t(index) < table.intValues.size() ? table.intValues[size_t(index)] : table.defaultInt;
}

} // namespace
} // namespace enum_range

int32_t RunEnumRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack);

int32_t RunEnumRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack)
{
    using namespace enum_range;
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    int32_t v[4] = {};
    switch (code) {
    case 3400: {
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        const vmk::shared_ptr<tidemark::EnumType> pTable = tidemark::EnumType::Get(v[0]);
        runner.PushString(pTable != nullptr ? TextOf(*pTable, v[1]) : vmk::string());
        return CONTINUE;
    }
    case 3408: {
        if (!runner.PopInts(v, 4)) {
            return CONTINUE;
        }
        const int32_t keyType = v[0];
        const int32_t valueType = v[1];
        const vmk::shared_ptr<tidemark::EnumType> pTable = tidemark::EnumType::Get(v[2]);
        const bool typed = pTable != nullptr && pTable->keyType == keyType && pTable->valueType == valueType;
        if (valueType == STRING_TYPE) {
            runner.PushString(typed ? TextOf(*pTable, v[3]) : vmk::string("null"));
        } else {
            runner.PushInt(typed ? IntOf(*pTable, v[3]) : 0);
        }
        return CONTINUE;
    }
    case 3411: {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        const vmk::shared_ptr<tidemark::EnumType> pTable = tidemark::EnumType::Get(v[0]);
        runner.PushInt(pTable != nullptr ? std::max(pTable->count, 0) : 0);
        return CONTINUE;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
