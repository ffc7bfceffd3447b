// Operations 3700-3702: questions to the platform's system service. This
// platform has none: every question answers 0, with its operands popped.

#include "projects/etclient/script/ClientOpRanges.h"

#include <cstdint>

namespace zun {

int32_t RunSystemServiceRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    if (GetScriptClient(runner) == nullptr || code < 3700 || code > 3702) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (code != 3702) {
        int32_t v[2] = {};
        vmk::string text;
        if (!runner.PopInts(v, 2) || !runner.PopString(text)) {
            return ScriptRunnerImpl::RESULT_CONTINUE;
        }
    }
    runner.PushInt(0);
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

} // namespace zun
