#include "projects/etclient/options/GameOptionsService.h"

#include "projects/etclient/Client.h"
#include "projects/etclient/options/GameOptions.h"
#include "projects/etclient/options/OptionValues.h"

namespace zun {

GameOptionsService::GameOptionsService(bool hapticsAvailable)
    : m_hapticsAvailable(hapticsAvailable), m_pOptions(vmk::make_unique<GameOptions>(hapticsAvailable))
{
}

GameOptionsService::~GameOptionsService() = default;

void GameOptionsService::Recreate()
{
    m_pOptions = nullptr;
    m_pOptions = vmk::make_unique<GameOptions>(m_hapticsAvailable);
}

void GameOptionsService::Update()
{
    m_pOptions->Update();
}

int32_t GameOptionsService::GetValue(std::string_view name, int32_t defaultValue) const
{
    int32_t value = defaultValue;
    if (const IOption* pOption = m_pOptions->FindOption(name)) {
        ReadOptionInt(*pOption, value);
    }
    return value;
}

bool GameOptionsService::SetValue(std::string_view name, int32_t value)
{
    IOption* pOption = m_pOptions->FindOption(name);
    return pOption != nullptr && WriteOptionInt(*pOption, value);
}

void GameOptionsService::HookClient(Client& client)
{
    m_pOptions->HookClient([&client](int32_t) { client.OnMidiVolumeChanged(); });
}

OptionStore* GameOptionsService::GetStore()
{
    return m_pOptions.get();
}

} // namespace zun
