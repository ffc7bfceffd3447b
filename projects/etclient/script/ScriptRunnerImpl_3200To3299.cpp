// Operations 3200-3299: sound effects, songs and jingles, and the
// script-visible options of the device and game stores (by number; the
// device store answers first where both have a number).

#include "projects/etclient/Client.h"
#include "projects/etclient/options/ScriptOption.h"
#include "projects/etclient/script/ClientOpRanges.h"

#include <cstdint>

namespace zun {

namespace {

constexpr int32_t MIDI_VOLUME_OPTION = 7;
constexpr int32_t WAVE_VOLUME_OPTION = 8;
constexpr int32_t AMBIENT_VOLUME_OPTION = 9;

void SetOption(ScriptOption* pOption, int32_t value)
{
    if (pOption != nullptr) {
        pOption->SetValue(value);
    }
}

int32_t GetOption(const ScriptOption* pOption)
{
    return pOption != nullptr ? pOption->GetValue() : 0;
}

// The device store's option of the id, else the game store's.
ScriptOption* FindEitherScriptOption(Client& client, int32_t id)
{
    ScriptOption* pOption = FindDeviceScriptOption(client, id);
    return pOption != nullptr ? pOption : FindGameScriptOption(client, id);
}

} // namespace

int32_t RunSoundOptionRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                            bool useSecondActive, bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr || code < 3200 || code > 3215) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client& client = *pClient;
    int32_t v[3] = {};
    switch (code) {
    case 3200:
        if (runner.PopInts(v, 3)) {
            client.QueueSoundEffect(v[0], v[1], v[2]);
        }
        return CONTINUE;
    case 3201:
        if (runner.PopInt(v[0])) {
            client.ChangeSong(v[0]);
        }
        return CONTINUE;
    case 3202:
        if (runner.PopInts(v, 2)) {
            client.StartJingle(v[0]);
        }
        return CONTINUE;
    case 3203:
    case 3205:
    case 3207:
        if (runner.PopInt(v[0])) {
            const int32_t id = code == 3203 ? MIDI_VOLUME_OPTION
                               : code == 3205 ? WAVE_VOLUME_OPTION
                                              : AMBIENT_VOLUME_OPTION;
            SetOption(FindGameScriptOption(client, id), v[0]);
        }
        return CONTINUE;
    case 3204:
    case 3206:
    case 3208: {
        const int32_t id = code == 3204 ? MIDI_VOLUME_OPTION : code == 3206 ? WAVE_VOLUME_OPTION : AMBIENT_VOLUME_OPTION;
        runner.PushInt(GetOption(FindGameScriptOption(client, id)));
        return CONTINUE;
    }
    case 3209: {
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        ScriptOption* pOption = FindEitherScriptOption(client, v[0]);
        if (pOption == nullptr) {
            // Ends the script with a report.
            runner.m_error.Set(ScriptError::STATUS_FAILED, "No script option %d", v[0]);
            return CONTINUE;
        }
        pOption->SetValue(v[1]);
        return CONTINUE;
    }
    case 3210: {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        ScriptOption* pOption = FindEitherScriptOption(client, v[0]);
        runner.PushInt(GetOption(pOption));
        if (pOption == nullptr) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "No script option %d", v[0]);
        }
        return CONTINUE;
    }
    case 3211: return CONTINUE;
    case 3212:
    case 3213:
        if (runner.PopInts(v, 2)) {
            SetOption(code == 3212 ? FindDeviceScriptOption(client, v[0]) : FindGameScriptOption(client, v[0]), v[1]);
        }
        return CONTINUE;
    case 3214:
    case 3215:
        if (runner.PopInt(v[0])) {
            runner.PushInt(
                GetOption(code == 3214 ? FindDeviceScriptOption(client, v[0]) : FindGameScriptOption(client, v[0])));
        }
        return CONTINUE;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
