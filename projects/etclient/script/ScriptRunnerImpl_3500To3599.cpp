// Operations 3500-3502: the touch input controller's key tables (held,
// pressed this tick, released this tick). A key code outside the tables
// reads 0.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientOpRanges.h"

#include <cstdint>

namespace zun {

int32_t RunKeyStateRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                         bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || code < 3500 || code > 3502) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    int32_t key = 0;
    if (!runner.PopInt(key)) {
        return ScriptRunnerImpl::RESULT_CONTINUE;
    }
    const tidemark::TouchInputController& input = pClient->GetTouchInput();
    const uint8_t* pTable = code == 3500 ? input.m_keyHeld : code == 3501 ? input.m_keyPressed : input.m_keyReleased;
    const bool inside = uint32_t(key) < uint32_t(tidemark::TouchInputController::KEY_CODE_COUNT);
    runner.PushInt(inside && pTable[key] != 0 ? 1 : 0);
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

} // namespace zun
