// Operations 6300-6599: the world list (fetch, walk, look-up, sort), the
// parameters of configuration records, a minimenu switch, the keyboard for
// text and numbers, battery and network state, and haptic feedback.
//
// Parameters come from content: a record or parameter type that is missing,
// or a value of the other kind, reads the parameter type's default (with a
// warning) instead of stopping the client.

#include "libs/clientapp/ClientApp.h"
#include "libs/hal/haptics/Haptics.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/network/connectivity/Connectivity.h"
#include "libs/hal/system/DeviceInfo.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientOpRanges.h"

#include <cstdint>

namespace zun {

namespace {

constexpr int32_t KEYBOARD_TEXT_KIND = 2;
constexpr int32_t KEYBOARD_NUMBER_KIND = 1;
// The keyboard field's longest text.
constexpr int32_t SCRIPT_KEYBOARD_TEXT_LIMIT = 200;
constexpr int32_t WORLD_OPERAND = 8;
constexpr int32_t BATTERY_UNKNOWN = -100;
constexpr int32_t LAST_HAPTIC_PRESET = int32_t(hal::Haptics::Preset::IMPACT_HEAVY);

void PushWorld(ScriptRunnerImpl& runner, const TitleScreenService::WorldView* pWorld)
{
    const TitleScreenService::WorldView missing;
    const TitleScreenService::WorldView& world = pWorld != nullptr ? *pWorld : missing;
    runner.PushInt(pWorld != nullptr ? world.m_id : -1);
    runner.PushInt(world.m_flags);
    runner.PushString(world.m_activity);
    runner.PushInt(world.m_location);
    runner.PushInt(world.m_population);
    runner.PushString(world.m_host);
}

// The keyboard input type of a text-entry kind.
int32_t KeyboardInputType(int32_t kind)
{
    switch (kind) {
    case 0: return 4;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 6;
    default: return 0;
    }
}

void OpenKeyboard(Client& client, int32_t kind, const vmk::string& text)
{
    tidemark::PlatformServices* pServices = GetScriptPlatform();
    if (pServices == nullptr) {
        return;
    }
    pServices->StartTextEntry(KeyboardInputType(kind));
    ClientApp* pApplication = client.GetApplication();
    if (pApplication == nullptr) {
        return;
    }
    const int32_t inputType = KeyboardInputType(kind);
    pApplication->PostMainThreadTask([copy = text](BaseApp& application) {
        if (InputHAL* pInput = application.GetInput()) {
            pInput->SetTextInputText(copy, 0, 0);
        }
    });
    pApplication->PostMainThreadTask([inputType](BaseApp& application) {
        if (InputHAL* pInput = application.GetInput()) {
            pInput->StartTextInput(inputType, "", SCRIPT_KEYBOARD_TEXT_LIMIT, false);
        }
    });
}

bool IsDigits(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

void PushParam(ScriptRunnerImpl& runner, int32_t code, const tidemark::ParamTable* pParams, int32_t recordId,
               int32_t paramId)
{
    const vmk::shared_ptr<tidemark::ParamType> pType = tidemark::ParamType::Get(paramId);
    const bool isString = pType != nullptr && pType->IsString();
    const tidemark::ParamValue* pValue = nullptr;
    if (pType == nullptr || pParams == nullptr) {
        GetClientOpWarnings().Warn("parameter %d of record %d (op %d): no such record or parameter type", paramId,
                                   recordId, code);
    } else if (auto found = pParams->find(paramId); found != pParams->end()) {
        if (found->second.isString == isString) {
            pValue = &found->second;
        } else {
            GetClientOpWarnings().Warn("parameter %d of record %d (op %d) holds the other kind: default used",
                                       paramId, recordId, code);
        }
    }
    if (isString) {
        runner.PushString(pValue != nullptr ? pValue->stringValue : pType->defaultString);
    } else {
        runner.PushInt(pValue != nullptr ? pValue->intValue : (pType != nullptr ? pType->defaultInt : 0));
    }
}

// Pushes the record's value of the parameter, or the type's default.
template <typename Record>
void PushRecordParam(ScriptRunnerImpl& runner, int32_t code, int32_t recordId, int32_t paramId)
{
    const vmk::shared_ptr<Record> pRecord = Record::Get(recordId);
    PushParam(runner, code, pRecord != nullptr ? &pRecord->params : nullptr, recordId, paramId);
}

} // namespace

int32_t RunDeviceRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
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
    TitleScreenService& worlds = *client.GetServices().m_pTitleScreen;
    TitleScreenService::WorldView world;
    int32_t v[4] = {};
    switch (code) {
    case 6500: runner.PushInt(worlds.UpdateWorldList(client) ? 1 : 0); return CONTINUE;
    case 6501: PushWorld(runner, worlds.FirstWorld(world) ? &world : nullptr); return CONTINUE;
    case 6502: PushWorld(runner, worlds.NextWorld(world) ? &world : nullptr); return CONTINUE;
    case 6506:
        if (runner.PopInt(v[0])) {
            PushWorld(runner, worlds.FindWorld(v[0], world) ? &world : nullptr);
        }
        return CONTINUE;
    case 6507:
        if (runner.PopInts(v, 4)) {
            worlds.SortWorldListBy(v[0], v[1] == 1, v[2], v[3] == 1);
        }
        return CONTINUE;
    case 6511:
        if (runner.PopInt(v[0])) {
            PushWorld(runner, v[0] >= 0 && worlds.GetWorldAt(v[0], world) ? &world : nullptr);
        }
        return CONTINUE;
    case 6512:
        if (runner.PopInt(v[0])) {
            client.GetSwitches().m_minimenuNpcEntries = v[0] == 1 ? 1 : 0;
        }
        return CONTINUE;
    case 6513:
    case 6514:
    case 6515:
    case 6516:
        if (runner.PopInts(v, 2)) {
            if (code == 6513) {
                PushRecordParam<tidemark::NpcType>(runner, code, v[0], v[1]);
            } else if (code == 6514) {
                PushRecordParam<tidemark::LocType>(runner, code, v[0], v[1]);
            } else if (code == 6515) {
                PushRecordParam<tidemark::ObjType>(runner, code, v[0], v[1]);
            } else {
                PushRecordParam<tidemark::ParamSetType>(runner, code, v[0], v[1]);
            }
        }
        return CONTINUE;
    case 6518: runner.PushInt(client.GetSwitches().m_largeLayout != 0 ? 1 : 0); return CONTINUE;
    case 6519: runner.PushInt(WORLD_OPERAND); return CONTINUE;
    case 6520:
    case 6522: {
        vmk::string text;
        if (runner.PopString(text)) {
            OpenKeyboard(client, KEYBOARD_TEXT_KIND, text);
        }
        return CONTINUE;
    }
    case 6521:
        if (tidemark::PlatformServices* pServices = GetScriptPlatform()) {
            tidemark::CloseKeyboardInput(*pServices);
        }
        return CONTINUE;
    case 6523: {
        vmk::string text;
        if (!runner.PopString(text)) {
            return CONTINUE;
        }
        if (!IsDigits(text)) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "Invalid input: %s. Only numerical input is valid",
                               text.c_str());
            return ScriptRunnerImpl::RESULT_STOP;
        }
        OpenKeyboard(client, KEYBOARD_NUMBER_KIND, text);
        return CONTINUE;
    }
    case 6524: {
        const DeviceInfo* pDevice = DeviceInfo::InstancePtr();
        runner.PushInt(pDevice != nullptr ? pDevice->GetBatteryLevel() : BATTERY_UNKNOWN);
        return CONTINUE;
    }
    case 6525: {
        const DeviceInfo* pDevice = DeviceInfo::InstancePtr();
        runner.PushInt(pDevice != nullptr && pDevice->IsCharging() ? 1 : 0);
        return CONTINUE;
    }
    case 6526: runner.PushInt(Connectivity::IsWifiReachable() ? 1 : 0); return CONTINUE;
    case 6527: runner.PushInt(client.GetSession().GetServiceFlag() ? 1 : 0); return CONTINUE;
    case 6530: {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        if (uint32_t(v[0]) > uint32_t(LAST_HAPTIC_PRESET)) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "Vibrate mode not in range 0 - 6");
            return ScriptRunnerImpl::RESULT_STOP;
        }
        client.PlayHaptic(v[0]);
        return CONTINUE;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
