// What scripts ask of the client outside the script machine: haptic
// feedback (played on the main thread) and player options by name (taken
// by the player-option code).

#include "libs/clientapp/ClientApp.h"
#include "libs/hal/haptics/Haptics.h"
#include "projects/etclient/Client.h"

namespace zun {

void Client::PlayHaptic(int32_t preset)
{
    // The presets' own check is fatal: values from scripts stop here.
    if (uint32_t(preset) > uint32_t(hal::Haptics::Preset::IMPACT_HEAVY) || m_pApplication == nullptr) {
        return;
    }
    m_pApplication->PostMainThreadTask([preset](BaseApp&) {
        hal::Haptics::GetOrCreate().Play(static_cast<hal::Haptics::Preset>(preset));
    });
}

void Client::DoPlayerOpByName(int32_t kind, std::string_view name)
{
    m_switches.m_playerOpKind = kind;
    m_switches.m_playerOpName = name;
}

} // namespace zun
