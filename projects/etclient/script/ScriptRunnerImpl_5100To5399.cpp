// Operations 5100-5399: the window settings of the device options, the
// aspect-ratio floor, and screenshot requests.
//
// A screenshot's directory and name come from the script: the name must be
// a plain file name (no separator, no "..", no control byte), an existing
// file is never replaced, and one capture at a time may be pending; any
// other request is refused with a warning (docs/client-script-ops.md).

#include "libs/hal/file/FilePath.h"
#include "libs/hal/file/FileSystem.h"
#include "libs/hal/render/CaptureRequestList.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/options/OptionStore.h"
#include "projects/etclient/options/TypedOption.h"
#include "projects/etclient/script/ClientOpRanges.h"

#include <algorithm>
#include <cstdint>

namespace zun {

namespace {

constexpr int32_t CAPTURE_DELAY_MS = 150;
constexpr int32_t SHOW_UI_DELAY_MS = 300;
constexpr int32_t CAPTURE_AT_ONCE = 1;
constexpr float ASPECT_UNIT = 0.001f;

vmk::string GetTextOption(Client& client, std::string_view name)
{
    OptionStore* pStore = client.GetServices().m_pDeviceOptions->GetStore();
    const auto* pOption =
        pStore != nullptr ? dynamic_cast<const TypedOption<vmk::string>*>(pStore->FindOption(name)) : nullptr;
    return pOption != nullptr ? pOption->GetValue() : vmk::string();
}

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Hands the path to the capture list; the list must exist (the render
// core makes it), else the request is dropped with a warning.
void AppendCapture(ClientSwitches& switches, const vmk::string& path)
{
    switches.m_capturePending = 0;
    if (!CaptureRequestList::Exists()) {
        GetClientOpWarnings().Warn("screenshot dropped: no capture list");
        return;
    }
    CaptureRequestList::Append(path);
}

void RequestScreenshot(Client& client, const vmk::string& directoryOperand, const vmk::string& name, int32_t mode)
{
    ClientSwitches& switches = client.GetSwitches();
    const vmk::string directory =
        directoryOperand.empty() ? GetTextOption(client, "ScreenshotPath") : directoryOperand;
    if (directory.empty() || !IsDirectory(FilePath(std::string_view(directory)))) {
        return;
    }
    if (!IsPlainFileName(name)) {
        GetClientOpWarnings().Warn("screenshot refused: the name is not a plain file name");
        return;
    }
    const bool pendingInList = CaptureRequestList::Exists() && CaptureRequestList::Instance().GetCount() != 0;
    if (switches.m_capturePending != 0 || pendingInList) {
        GetClientOpWarnings().Warn("screenshot refused: another one is pending");
        return;
    }
    const FilePath path = FilePath(std::string_view(directory)).Join(name);
    if (path.Exists()) {
        GetClientOpWarnings().Warn("screenshot refused: the file exists");
        return;
    }
    const vmk::string pathText(path.view());
    if (mode == CAPTURE_AT_ONCE) {
        AppendCapture(switches, pathText);
        return;
    }
    switches.m_capturePending = 1;
    tidemark::KVRPixToolkit* pToolkit = client.GetToolkit();
    if (pToolkit != nullptr) {
        pToolkit->SetUIVisible(false);
    }
    client.AddTimer(CAPTURE_DELAY_MS, [&client, pathText] {
        AppendCapture(client.GetSwitches(), pathText);
        return false;
    });
    client.AddTimer(SHOW_UI_DELAY_MS, [&client] {
        if (tidemark::KVRPixToolkit* pShown = client.GetToolkit()) {
            pShown->SetUIVisible(true);
        }
        return false;
    });
}

} // namespace

int32_t RunWindowRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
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
    OptionStoreService& device = *client.GetServices().m_pDeviceOptions;
    int32_t v[2] = {};
    switch (code) {
    case 5306:
    case 5308: runner.PushInt(device.GetValue("WindowMode", Client::DEFAULT_WINDOW_MODE)); return CONTINUE;
    case 5307:
    case 5309:
        if (runner.PopInt(v[0]) && (v[0] == 1 || v[0] == 2)) {
            device.SetValue("WindowMode", v[0]);
        }
        return CONTINUE;
    case 5310:
        if (runner.PopInt(v[0])) {
            client.GetSwitches().m_aspectRatio =
                std::max(float(v[0]) * ASPECT_UNIT, ClientSwitches::MIN_ASPECT_RATIO);
            client.UpdateCanvasSize();
        }
        return CONTINUE;
    case 5311:
        if (runner.PopInts(v, 2) && v[1] > 0 && v[0] >= 1) {
            // Each option clamps the value to its own range.
            device.SetValue("WindowWidth", v[0]);
            device.SetValue("WindowHeight", v[1]);
        }
        return CONTINUE;
    case 5312:
        if (runner.PopInt(v[0])) {
            device.SetValue("WindowTopmost", v[0] != 0 ? 1 : 0);
        }
        return CONTINUE;
    case 5350: {
        vmk::string directory;
        vmk::string name;
        if (!runner.PopInt(v[0]) || !runner.PopString(name) || !runner.PopString(directory)) {
            return CONTINUE;
        }
        RequestScreenshot(client, directory, name, v[0]);
        return CONTINUE;
    }
    case 5351: {
        vmk::string path;
        if (runner.PopString(path)) {
            device.SetText("ScreenshotPath", path);
        }
        return CONTINUE;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
