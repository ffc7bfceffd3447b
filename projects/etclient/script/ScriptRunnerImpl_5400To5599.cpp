// Operations 5400-5599: the camera's angles and focus height. Angles are
// stored as given; the next camera update clamps the pitch and wraps the
// yaw.

#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientOpRanges.h"

#include <algorithm>
#include <cstdint>

namespace zun {

int32_t RunCameraRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client& client = *pClient;
    ClientSwitches& switches = client.GetSwitches();
    int32_t v[2] = {};
    switch (code) {
    case 5504:
        if (runner.PopInts(v, 2) && switches.m_secondCameraMode == 0) {
            client.SetCameraAngle(v[0], v[1]);
            switches.m_cameraPitchVelocity = 0;
        }
        return CONTINUE;
    case 5505: runner.PushInt(client.GetCamera().GetPitch()); return CONTINUE;
    case 5506: runner.PushInt(client.GetCamera().GetYaw()); return CONTINUE;
    case 5530:
        if (runner.PopInt(v[0])) {
            switches.m_cameraFocusHeight = std::max(v[0], 0);
        }
        return CONTINUE;
    case 5531: runner.PushInt(switches.m_cameraFocusHeight); return CONTINUE;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
