// Player variables whose type carries a client code are settings of the
// client itself: each change applies the new value (brightness, volumes,
// tap mode, name and attack options).

#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/minimenu/Minimenu.h"

#include <algorithm>
#include <array>

namespace zun {

namespace {

constinit WarningChannel g_varpEffectWarnings{"player variable"};

// The range of the brightness and volume options.
constexpr int32_t VARP_OPTION_MIN = 0;
constexpr int32_t VARP_OPTION_MAX = 100;
constexpr std::array<int32_t, 5> VOLUME_STEPS = {100, 75, 50, 25, 0};
constexpr int32_t PLAYER_ATTACK_OPTIONS = 5;
constexpr int32_t NPC_ATTACK_OPTIONS = 4;

void SetClampedOption(OptionStoreService* pOptions, std::string_view name, int32_t value)
{
    if (pOptions != nullptr) {
        pOptions->SetValue(name, std::clamp(value, VARP_OPTION_MIN, VARP_OPTION_MAX));
    }
}

void SetVolume(OptionStoreService* pOptions, std::string_view name, int32_t step)
{
    if (step >= 0 && step < int32_t(VOLUME_STEPS.size())) {
        SetClampedOption(pOptions, name, VOLUME_STEPS[size_t(step)]);
    }
}

} // namespace

void Client::OnVarpChanged(int32_t id)
{
    MarkLegacySubInterfacesForRedraw();
    // A multi-variant loc's sound follows the variant the variables select.
    m_ambientSounds.RefreshVariants(*m_services.m_pAudio);
    const tidemark::VarpValueArray& values = m_variables.GetVarpValues();
    if (id < 0 || size_t(id) >= values.size()) {
        g_varpEffectWarnings.Warn("variable %d outside the variables: no client effect", id);
        return;
    }
    // Without the variable records (none loaded yet) no variable has a code.
    if (id >= tidemark::VarPlayerType::CountWithin(int32_t(values.size()))) {
        return;
    }
    const vmk::shared_ptr<tidemark::VarPlayerType> pType = tidemark::VarPlayerType::Get(id);
    if (pType == nullptr || pType->clientCode == 0) {
        return;
    }
    const int32_t code = pType->clientCode;
    const int32_t v = values[size_t(id)];
    VarpClientSettings& settings = m_varpSettings;
    switch (code) {
    case 1: SetClampedOption(m_services.m_pDeviceOptions.get(), "Brightness", v >= 1 && v <= 3 ? 20 * v : 80); break;
    case 3: SetVolume(m_services.m_pGameOptions.get(), "MidiVolume", v); break;
    case 4: SetVolume(m_services.m_pGameOptions.get(), "WaveVolume", v); break;
    case 10: SetVolume(m_services.m_pGameOptions.get(), "AmbientVolume", v); break;
    case 5: settings.m_tapMode = v; break;
    case 6: settings.m_overheadTextEffects = v; break;
    case 9: settings.m_clientCode9 = v; break;
    case 17: settings.m_followerNpcIndex = v & 0xFFFF; break;
    case 18: settings.m_playerAttackOption = v >= 0 && v < PLAYER_ATTACK_OPTIONS ? v : 0; break;
    case 19: settings.m_priorityPlayerIndex = v == -1 ? -1 : v & 0x7FF; break;
    case 22: settings.m_npcAttackOption = v >= 0 && v < NPC_ATTACK_OPTIONS ? v : 0; break;
    default: break;
    }
    // The attack modes decide where the menu offers "Attack".
    if (Minimenu* pMinimenu = GetMinimenu(); pMinimenu != nullptr && (code == 18 || code == 22)) {
        pMinimenu->SetPlayerAttackOption(settings.m_playerAttackOption);
        pMinimenu->SetNpcAttackOption(settings.m_npcAttackOption);
    }
}

} // namespace zun
