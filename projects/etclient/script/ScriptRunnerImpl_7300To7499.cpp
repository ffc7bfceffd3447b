// Operations 7300-7499: 7400-7409 edit and read the client's string arrays
// (ClientVarValues), 7450-7460 read minimenu entries by index
// (WorldOpRanges.h); the other codes of the range are not known here. An id
// that names no array (negative, or past the number of array ids) ends the
// script with status 2 after its operands are popped; a string added to a
// full array (StringArray::MAX_SIZE) ends it with status 1 rather than
// being dropped unseen.

#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/script/WorldOpRanges.h"
#include "projects/etclient/state/ClientVarValues.h"
#include "projects/etclient/state/StringArray.h"

namespace zun {

int32_t RunStringArrayRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                            bool useSecondActive, bool componentFromStack);

int32_t RunStringArrayRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                            bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    // Operand counts of 7400-7409 and whether a string comes with them.
    static constexpr int8_t INTS[10] = {1, 1, 2, 2, 1, 2, 2, 1, 2, 1};
    static constexpr bool TAKES_STRING[10] = {true, true, true, true, true, false, false, false, true, false};
    if (code >= 7450 && code <= 7460) {
        return RunMinimenuEntryByIndex(runner, code);
    }
    if (code < 7400 || code > 7409) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    const size_t row = size_t(code - 7400);
    vmk::string s;
    if (TAKES_STRING[row] && !runner.PopString(s)) {
        return CONTINUE;
    }
    int32_t v[2] = {};
    if (!runner.PopInts(v, INTS[row])) {
        return CONTINUE;
    }
    ClientVarValues* pVars = runner.GetHost().GetClientVars();
    StringArray* pArray = pVars != nullptr ? pVars->GetStringArray(v[0]) : nullptr;
    if (pArray == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    const bool full = pArray->Size() >= StringArray::MAX_SIZE;
    switch (code) {
    case 7400:
    case 7401:
        if (full && (code == 7400 || !pArray->Contains(s, false))) {
            runner.Fault("string array full");
        } else if (code == 7400) {
            pArray->Add(std::move(s));
        } else {
            pArray->AddUnique(std::move(s));
        }
        break;
    case 7402:
        // The array checks the index (one past the end inserts nothing).
        if (full && v[1] >= 0 && v[1] < pArray->Size()) {
            runner.Fault("string array full");
        } else {
            pArray->Insert(v[1], std::move(s));
        }
        break;
    case 7403: pArray->Set(v[1], std::move(s)); break;
    case 7404: pArray->Remove(s); break;
    case 7405: pArray->RemoveAt(v[1]); break;
    case 7406: runner.PushString(pArray->Get(v[1])); break;
    case 7407: runner.PushInt(pArray->Size()); break;
    // The array's second mode matches its elements as patterns.
    case 7408: runner.PushInt(pArray->Contains(s, v[1] != 0) ? 1 : 0); break;
    default: pArray->Clear(); break;
    }
    return CONTINUE;
}

} // namespace zun
