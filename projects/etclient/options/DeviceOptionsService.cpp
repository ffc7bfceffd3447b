#include "projects/etclient/options/DeviceOptionsService.h"

#include "libs/constants/ModeGame.h"
#include "libs/hal/paths/SystemPaths.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/options/DeviceOptions.h"
#include "projects/etclient/options/OptionValues.h"

namespace zun {

DeviceOptionsService::DeviceOptionsService(Client& client) : m_client(client) {}

DeviceOptionsService::~DeviceOptionsService() = default;

DeviceOptions& DeviceOptionsService::GetOptions()
{
    if (m_pOptions == nullptr) {
        Recreate();
    }
    return *m_pOptions;
}

void DeviceOptionsService::Recreate()
{
    if (!m_folderChosen) {
        // Chosen once, so that every store of the run reads and writes the
        // same file.
        SystemPaths::Init();
        m_folder = m_client.GetDataFolder().empty() ? SystemPaths::GetUserFolder() : m_client.GetDataFolder();
        m_folderChosen = true;
    }
    // The earlier store goes without saving.
    m_pOptions = nullptr;
    m_pOptions = vmk::make_unique<DeviceOptions>(m_folder, ModeGame::TIDEMARK->key,
                                                 SystemPaths::GetScreenshotFolder().view());
}

void DeviceOptionsService::Update()
{
    if (m_pOptions != nullptr) {
        m_pOptions->Update();
    }
}

int32_t DeviceOptionsService::GetValue(std::string_view name, int32_t defaultValue) const
{
    int32_t value = defaultValue;
    if (m_pOptions != nullptr) {
        if (const IOption* pOption = m_pOptions->FindOption(name)) {
            ReadOptionInt(*pOption, value);
        }
    }
    return value;
}

bool DeviceOptionsService::SetValue(std::string_view name, int32_t value)
{
    IOption* pOption = m_pOptions != nullptr ? m_pOptions->FindOption(name) : nullptr;
    return pOption != nullptr && WriteOptionInt(*pOption, value);
}

bool DeviceOptionsService::SetText(std::string_view name, std::string_view text)
{
    if (m_pOptions == nullptr) {
        return false;
    }
    auto* pOption = dynamic_cast<TypedOption<vmk::string>*>(m_pOptions->FindOption(name));
    return pOption != nullptr && pOption->Set(vmk::string(text), true);
}

vmk::string DeviceOptionsService::GetText(std::string_view name) const
{
    if (m_pOptions == nullptr) {
        return {};
    }
    const auto* pOption = dynamic_cast<const TypedOption<vmk::string>*>(m_pOptions->FindOption(name));
    return pOption != nullptr ? pOption->GetValue() : vmk::string();
}

bool DeviceOptionsService::OfferBlock(std::string_view name, const vmk::vector<uint8_t>& block)
{
    if (m_pOptions == nullptr) {
        return false;
    }
    auto* pOption = dynamic_cast<TypedOption<vmk::vector<uint8_t>>*>(m_pOptions->FindOption(name));
    if (pOption == nullptr || pOption->GetValue() == block) {
        return false;
    }
    return pOption->Set(block, true);
}

vmk::vector<uint8_t> DeviceOptionsService::GetBlock(std::string_view name) const
{
    if (m_pOptions == nullptr) {
        return {};
    }
    const auto* pOption = dynamic_cast<const TypedOption<vmk::vector<uint8_t>>*>(m_pOptions->FindOption(name));
    return pOption != nullptr ? pOption->GetValue() : vmk::vector<uint8_t>();
}

OptionStore* DeviceOptionsService::GetStore()
{
    return m_pOptions.get();
}

void DeviceOptionsService::HookClient(Client& client)
{
    DeviceOptionListeners listeners;
    listeners.m_onCanvasSize = [&client] { client.UpdateCanvasSize(); };
    listeners.m_onTopmost = [&client] { client.OnWindowTopmostChanged(); };
    listeners.m_onUIQuality = [&client](int32_t) { client.ApplyUIQuality(); };
    listeners.m_onFpsLimit = [&client](int32_t value) {
        tidemark::ETRenderCore* pCore = tidemark::ETRenderCore::GetInstance();
        if (client.GetToolkit() != nullptr && pCore != nullptr) {
            pCore->SetFrameRateCaps(value);
        }
    };
    listeners.m_onDrawDistance = [&client](int32_t value) { client.OnDrawDistanceChanged(value); };
    listeners.m_onBrightness = [&client](int32_t) { client.OnBrightnessChanged(); };
    listeners.m_onMuteTitleScreen = [&client](bool) { client.UpdateTitleMusicVolume(); };
    listeners.m_onFullscreen = [](bool value) {
        if (tidemark::ETRenderCore* pCore = tidemark::ETRenderCore::GetInstance()) {
            pCore->RequestFullscreen(value ? 1 : 0);
        }
    };
    GetOptions().HookClient(listeners);
}

} // namespace zun
