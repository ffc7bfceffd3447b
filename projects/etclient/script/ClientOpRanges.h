#pragma once
// The operation ranges that act on the client object: client switches and
// messages, the store and notifications, sounds and options, key states,
// player state, window, camera, screenshots and account actions, the
// viewport and canvas, and the device, world list and parameters. The
// client's script machine installs them on its runner; each range lives in
// its own ScriptRunnerImpl_<first>To<last>.cpp. Logic thread only.

#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;
class OptionStore;
class ScriptOption;
namespace tidemark {
class AuthLibWrapper;
class PlatformServices;
} // namespace tidemark

class WarningChannel;

// Warnings about script requests these ranges refused (a text too long for
// its message, a screenshot path, an account poll that never ended...).
WarningChannel& GetClientOpWarnings();

// Installs the ranges 3000-3399, 3500-3599, 3700-3799 and 5100-6599.
void InstallClientOpRanges(ScriptRunnerImpl& runner);

// The client whose script machine runs `runner`; null for a runner of
// another host (it then knows none of these codes).
inline Client* GetScriptClient(ScriptRunnerImpl& runner)
{
    return runner.GetScriptClient();
}

// The platform services, or null; their sign-in wrapper, or null.
tidemark::PlatformServices* GetScriptPlatform();
tidemark::AuthLibWrapper* GetScriptWrapper();

// The script option of an id in the client's device or game store; null
// when the store or the id is missing.
ScriptOption* FindDeviceScriptOption(Client& client, int32_t id);
ScriptOption* FindGameScriptOption(Client& client, int32_t id);

// The number of bytes a text takes in the single-byte code page on the
// wire (one per character).
size_t CodePageLength(std::string_view text);

// The own handlers of the inventory and skill reads (3301-3303,
// 3305-3307), over the player-state range's.
void InstallPlayerStateReads(ScriptRunnerImpl& runner);

// The range handlers.
int32_t RunClientRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack);
int32_t RunSoundOptionRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                            bool useSecondActive, bool componentFromStack);
int32_t RunPlayerStateRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                            bool useSecondActive, bool componentFromStack);
int32_t RunKeyStateRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                         bool componentFromStack);
int32_t RunSystemServiceRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack);
int32_t RunWindowRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack);
int32_t RunCameraRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack);
int32_t RunAccountRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                        bool componentFromStack);
int32_t RunViewportRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                         bool componentFromStack);
int32_t RunDeviceRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack);

} // namespace zun
